// QUILVOR — erreurs (module of the page platform layer)
export {};

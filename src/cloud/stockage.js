// QUILVOR — stockage (module of the page platform layer)
export {};

// QUILVOR — auth (module of the page platform layer)
export {};

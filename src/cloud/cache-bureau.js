// QUILVOR — cache-bureau (module of the page platform layer)
export {};

// QUILVOR — stockage-cloud (module of the page platform layer)
export {};

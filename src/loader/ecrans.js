// QUILVOR — account and company screens
export {};

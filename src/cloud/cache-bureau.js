// QUILVOR — offline desktop cache. This version keeps no offline copy: the
// module exports nothing, and the storage factory (stockage.js) then uses the
// online adapter alone, in the desktop shell as in a browser.
export {};

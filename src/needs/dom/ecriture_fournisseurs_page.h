// The directory written after the frame that shows a change (the
// directory window's, or a supplier that the price-request window adds):
// the window answers first, the whole directory's text (up to a thousand
// entries) is made and handed to the settings store in a task of its own.
// A change made meanwhile goes with the same write.
#pragma once

namespace qv {

// Asks for that write (one pending at most).
void enregistrerFournisseursBientot();
// Makes the pending write at once, if any: when either window closes (the
// quote changes, among others) and when the page is left, where nothing
// waits for a frame that may not come.
void enregistrerFournisseursEnAttente();

}  // namespace qv

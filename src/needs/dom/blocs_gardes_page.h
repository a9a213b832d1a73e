// The blocks of a container drawn from markup, kept from one drawing to the
// next: a block whose markup is the same keeps its element (nothing read,
// laid out or left for the collector), the others are drawn in front of
// what remains of the earlier drawing, which goes once the drawing ends.
#pragma once

#include <emscripten/val.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

struct BlocPose {
  emscripten::val element;
  std::string html;  // "" for a block never kept by its markup
  // Texts the block shows apart from its markup (filled in place), as
  // its owner wrote them.
  std::vector<std::string> textes;
};

struct BlocsGardes {
  emscripten::val conteneur = emscripten::val::null();
  // The blocks drawn so far, in order.
  std::vector<BlocPose> poses;
  // The earlier drawing's blocks not kept yet, by their markup.
  std::unordered_map<std::string, std::vector<BlocPose>> anciens;
  // Earlier elements passed over by a block kept after them: they stand
  // among the new blocks until the drawing ends.
  std::vector<emscripten::val> passes;
  // The first element of the earlier drawing still in order after the new
  // blocks (null: none), and the element the blocks end before (null: the
  // container's end).
  emscripten::val ancien = emscripten::val::null();
  emscripten::val fin = emscripten::val::null();
};

// A drawing starts in `conteneur`: the blocks drawn before (those still in
// it) become the earlier drawing, its elements from `premier` up to `fin`
// in order after the new ones.
void commencerBlocs(BlocsGardes& l, emscripten::val conteneur, emscripten::val premier, emscripten::val fin);
// A new block from its markup, after the blocks drawn so far; `cle`, the
// markup it is known by when not `html` (its whole markup when `html` lacks
// parts that come after, or its markup without the texts it shows apart).
emscripten::val poserBloc(BlocsGardes& l, std::string html, std::string cle = {},
                          std::vector<std::string> textes = {});
// The earlier block known by this markup kept in place after the blocks
// drawn so far, with the texts it showed; null when the earlier drawing had
// none left. Valid until the next block.
BlocPose* garderBloc(BlocsGardes& l, const std::string& html);
// An element of the earlier drawing kept the same way (`html` its key, or
// "" for none).
void garderElement(BlocsGardes& l, emscripten::val e, std::string html);
// Once the drawing has ended: the elements of the earlier drawing it did
// not keep, to be taken away; none are kept after that.
std::vector<emscripten::val> restesBlocs(BlocsGardes& l);
// Forgets every block.
void oublierBlocs(BlocsGardes& l);

}  // namespace qv

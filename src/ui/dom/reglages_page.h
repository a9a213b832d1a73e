// The company settings facade of the page, QUILVOR.reglages, seen from C++.
#pragma once

#include "ui/reglages.h"

namespace qv {

// Calls QUILVOR.reglages.getItem/setItem/removeItem synchronously. When the
// loader has not published the facade, reads give nothing and writes are
// refused; a facade that throws is treated the same way.
class ReglagesPage : public Reglages {
 public:
  std::optional<std::string> getItem(std::string_view cle) override;
  bool setItem(std::string_view cle, std::string_view valeur) override;
  // QUILVOR.reglages.setItemJsonOctets (the text's bytes), else setItemJson,
  // else setItem, as the facade has them.
  bool setItemJson(std::string_view cle, std::string_view texte) override;
  void removeItem(std::string_view cle) override;
};

ReglagesPage& reglagesPage();

}  // namespace qv

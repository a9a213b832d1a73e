// The company settings as the application reads and writes them: text values
// by key, like browser storage. On the page they are the loader's facade
// QUILVOR.reglages (reads from memory, writes sent to the company service
// after 500 ms); native tests use the in-memory store.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

class Reglages {
 public:
  virtual ~Reglages() = default;
  // The value of the key, nullopt when absent or unreadable. Never throws.
  virtual std::optional<std::string> getItem(std::string_view cle) = 0;
  // Takes effect at once in memory; false when the store refused the write
  // (the work goes on, the caller may tell the user). Never throws.
  virtual bool setItem(std::string_view cle, std::string_view valeur) = 0;
  // The same for the JSON text of a record or list made by json::stringify:
  // a store may keep it as that text, unread (the page's store then neither
  // parses a large price base nor writes it out again).
  virtual bool setItemJson(std::string_view cle, std::string_view texte) { return setItem(cle, texte); }
  virtual void removeItem(std::string_view cle) = 0;
};

// Settings kept in memory (tests, and the page before its facade exists).
class ReglagesMemoire : public Reglages {
 public:
  std::optional<std::string> getItem(std::string_view cle) override;
  bool setItem(std::string_view cle, std::string_view valeur) override;
  void removeItem(std::string_view cle) override;
  const std::map<std::string, std::string, std::less<>>& valeurs() const { return valeurs_; }
  void vider() { valeurs_.clear(); }

 private:
  std::map<std::string, std::string, std::less<>> valeurs_;
};

// The settings of the running application: QUILVOR.reglages in the
// WebAssembly module, an in-memory store natively.
Reglages& reglages();
// Replaces the store that reglages() gives (tests); nullptr restores the
// default one. The caller keeps ownership.
void definirReglages(Reglages* r);

}  // namespace qv

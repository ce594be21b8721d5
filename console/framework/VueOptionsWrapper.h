// What the options editor sees of an options wrapper: options by number, their texts,
// editing and reset. An edit reaches the program's variables at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/OptionsWrapper.h"
#include "framework/core/Interfaces.h"

class QWidget;

KV_RESOURCESTRING(VueOptionsWrapper_RS_Modification_SS, "Modification de %s (%s)")

// The input service through which a value other than a Boolean is typed.
class IOptionSaisiesDiverses : public virtual IInterface
{
public:
  KV_INTERFACE("{DFE4F504-F672-42F9-976E-FC17BC513EED}")
  // True when the user confirmed; AValeur then holds the typed value.
  virtual bool Saisir(TProprietes::TypeValeurProp& AValeur, const std::string& ACaption, QWidget* AParent,
                      const std::vector<std::string>& ANomsValeurs, std::int64_t APremierOrdinal) = 0;
};

class TVueOptionsWrapper
{
public:
  explicit TVueOptionsWrapper(TOptionsWrapper& AWrapper, IOptionSaisiesDiverses* ASaisies = nullptr);

  std::int32_t GetNbOptions() const { return FWrapper.GetNbOptions(); }
  std::string GetStrIdentifiant(std::int32_t ANumero) const;
  std::string GetStrDescription(std::int32_t ANumero) const;
  std::string GetStrType(std::int32_t ANumero) const;
  std::string GetStrValeur(std::int32_t ANumero) const;
  bool GetEstValeurParDefaut(std::int32_t ANumero) const;
  // A Boolean is toggled; any other value goes through the input service.
  bool EditerOptionNumero(std::int32_t ANumero, QWidget* AParent);
  bool AffecterValeurParDefautAOptionNumero(std::int32_t ANumero);

private:
  // The path and a copy of option number ANumero (from 0); an empty path past the end.
  std::string Option(std::int32_t ANumero, TProprietes::TypeValeurProp& AValeur) const;
  // The new value, then the program's variables.
  void Stocker(const std::string& APath, const TProprietes::TypeValeurProp& AValeur);

  TOptionsWrapper& FWrapper;
  TRef<IOptionSaisiesDiverses> FOptionSaisiesDiverses;
};

// Character entities of SGML and XML: the named ones ("amp", "lt", ...) and the
// numeric references "&#233;" / "&#xE9;", looked up by code point or by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "framework/core/ObjetInterfacable.h"

KV_RESOURCESTRING(EntiteSgml_RS_EntiteInconnue_S, "L'entité '%s' est inconnue")

class IEntiteSgml : public virtual IInterface
{
public:
  KV_INTERFACE("{E1265D89-4288-477E-87DF-36A585748A28}")
  virtual std::uint32_t GetCaractere() = 0;
  virtual std::string GetTexte() = 0;  // the character in UTF-8
  virtual std::string GetEntite() = 0;
  virtual std::string GetEntiteNumerique() = 0;
};

class TEntiteSgml : public TObjetInterfacable, public virtual IEntiteSgml
{
  KV_CLASSE(TEntiteSgml, TObjetInterfacable)
  KV_INTERFACES(IEntiteSgml)
  // ACaractere must be a Unicode scalar value; an empty name gives the numeric form.
  TEntiteSgml(std::uint32_t ACaractere, std::string_view ANom);

  std::uint32_t GetCaractere() override { return FCaractere; }
  std::string GetTexte() override { return FTexte; }
  std::string GetEntite() override { return FEntite; }
  std::string GetEntiteNumerique() override { return FEntiteNumerique; }

private:
  std::uint32_t FCaractere;
  std::string FTexte, FEntite, FEntiteNumerique;
};

class TEntitesSgml : public TObject
{
  KV_CLASSE(TEntitesSgml, TObject)
  TEntitesSgml();

  // The registered entity, else a new unnamed one (not registered). Raises
  // EConvertError for a value that is no Unicode character.
  TRef<IEntiteSgml> ChercherEntiteParCaractere(std::uint32_t ACaractere);
  // The entity registered for that code point; false when the table has none.
  bool TryChercherEntiteEnregistree(std::uint32_t ACaractere, TRef<IEntiteSgml>& AEntite) const;
  // "#" + decimal or hexadecimal ("x", "X", "$", "0x") code point, or a name.
  bool TryChercherEntiteParNom(std::string_view ANom, TRef<IEntiteSgml>& AEntite);
  TRef<IEntiteSgml> ChercherEntiteParNom(std::string_view ANom);

protected:
  void Enregistrer(std::uint32_t ACaractere, const std::string& ANom);

private:
  std::map<std::uint32_t, TRef<IEntiteSgml>> FDictParCaractere;
  std::map<std::string, TRef<IEntiteSgml>, std::less<>> FDictParNom;  // exact names
};

// The XML table adds "apos".
class TEntitesXml : public TEntitesSgml
{
  KV_CLASSE(TEntitesXml, TEntitesSgml)
  TEntitesXml();
};

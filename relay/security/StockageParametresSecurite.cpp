/*
 * Moves the address filter's settings and the security level between the settings file and the
 * live objects. Reading looks for the current node, then for the older one, and fills the engine
 * through its setters and the level through a callback. It ends by writing when what it read was
 * not already in the current form. Writing takes its values back from the engine and the level
 * callback, so reading has to install everything before it writes. The element and attribute names
 * of the current form appear in both directions and must change together.
 */
#include "relay/security/StockageParametresSecurite.h"

#include <charconv>
#include <map>

#include <pugixml.hpp>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Chaines.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"
#include "framework/core/GestionIcu.h"
#include "relay/security/BlackListageClientServeur.h"

KV_CLASSE_IMPL(TStockageParametresSecurite)

namespace
{
constexpr const char* NOEUD = "ParametresSecuriteClientServeur";
// The older node's name is only searched for and removed; writing uses NOEUD alone.
constexpr const char* NOEUD_V1 = "PARAMETRESSECURITECLIENTSERVEUR";

// A decimal number of the older form; anything else is the conversion error.
std::int64_t Decimal(const std::string& ATexte)
{
  std::int64_t v = 0;
  const char* fin = ATexte.data() + ATexte.size();
  const auto r = std::from_chars(ATexte.data(), fin, v);
  // from_chars stops at the first character it cannot use, so "12a" is caught by the end pointer.
  // The range covers signed and unsigned 32-bit values: "-1" and "4294967295" pass, "4294967296"
  // raises.
  if (ATexte.empty() || r.ec != std::errc() || r.ptr != fin || v < INT32_MIN || v > UINT32_MAX)
    throw EConvertError(RTLConsts_RS_SInvalidInteger, {ATexte});
  return v;
}

TypeParametreSecuriteClientServeur GenreV1(const std::string& ANom)
{
  // Built once, at the first call. The names are those of the older form and are matched exactly,
  // case included.
  static const std::map<std::string, TypeParametreSecuriteClientServeur> genres = {
      {"ParametreSecuriteClientServeur_Aucune", ParametreSecurite_Aucune},
      {"ParametreSecuriteClientServeur_AdresseControlee", ParametreSecurite_AdresseControlee},
      {"ParametreSecuriteClientServeur_AdressePrivilegiee", ParametreSecurite_AdressePrivilegiee},
      {"ParametreSecuriteClientServeur_AdresseInderdite", ParametreSecurite_AdresseInterdite},
      {"ParametreSecuriteClientServeur_AdresseServeur", ParametreSecurite_AdresseServeur},
      {"ParametreSecuriteClientServeur_AdresseServeurHttp", ParametreSecurite_AdresseServeurHttp},
      {"ParametreSecuriteClientServeur_AdresseZororo", ParametreSecurite_AdresseZororo},
      {"ParametreSecuriteClientServeur_AdresseServiceWeb", ParametreSecurite_AdresseServiceWeb},
      {"ParametreSecuriteClientServeur_AdresseClient", ParametreSecurite_AdresseClient},
  };
  const auto it = genres.find(ANom);
  // An unknown name does not stop the reading: it becomes ParametreSecurite_Erreur, a kind that
  // Ecrire does not write.
  return it == genres.end() ? ParametreSecurite_Erreur : it->second;
}

TypeParametreSecuriteClientServeur GenreV2(const std::string& ANom)
{
  // Tries the enumeration's values one after the other, so they must stay consecutive between
  // these two bounds. A kind added after the last one is not recognised until the bound moves.
  for (std::uint8_t g = ParametreSecurite_Erreur; g <= ParametreSecurite_AdresseClientEchangeData; ++g)
  {
    const auto genre = static_cast<TypeParametreSecuriteClientServeur>(g);
    // Compared without regard to case, unlike the names of the older form.
    if (CompareChaineLocale({}, NORM_IGNORECASE, NomValeurEnum(genre), ANom) == 0) return genre;
  }
  return ParametreSecurite_Erreur;
}

std::string Booleen(bool A) { return A ? "true" : "false"; }

void Avertir(const std::string& AMessage)
{
  // The dictionary or its journal may not be there; the warning is then dropped and the reading
  // goes on.
  TDictionnaireExtensions* dictionnaire = TSingletonDictionnaireExtensions::DictionnaireSiAccessible();
  TRef<IAdminJournalEvenement> journal;
  if (dictionnaire && dictionnaire->TryGetExtension(journal) && journal) journal->AjouterEvenement({"APPLICATION"}, 1, AMessage);
}
}  // namespace

// The engine is held by a plain pointer and must outlive this object. Lire and Ecrire call the two
// functions of ANiveau without testing them, so both have to be set.
TStockageParametresSecurite::TStockageParametresSecurite(IPersistanceParametresApplicatif* APersistance,
                                                         TBlackListageClientServeur* AMoteur, TNiveauSecurite ANiveau)
    : FPersistance(APersistance), FBlackListageClientServeur(AMoteur), FNiveau(std::move(ANiveau))
{
}

TStockageParametresSecurite::~TStockageParametresSecurite() = default;

void TStockageParametresSecurite::Ecrire()
{
  if (!FPersistance || !FBlackListageClientServeur) return;
  TBlackListageClientServeur& m = *FBlackListageClientServeur;
  IDOMNode ancien;
  bool modele = false;
  std::int32_t version = 0;
  // Removes the older node before the current one is written, so the file does not keep two sets
  // of settings. A node reported as modele is left where it is.
  if (FPersistance->AtteindreNoeud(NOEUD_V1, ancien, modele, version) && !modele && ancien) ancien.parent().remove_child(ancien);
  // The 2 is the version that Lire tests; it has to rise when the layout below changes in a way
  // Lire cannot read.
  const IDOMNode noeud = FPersistance->AjouterNoeud(NOEUD, 2, true);
  TXMLUtils::AjouterNoeudInt(noeud, "NiveauSecurite", FNiveau.Lire());
  TXMLUtils::AjouterNoeudTexte(noeud, "FiltrageDesApplications", Booleen(m.FiltrageDesApplications()));
  TXMLUtils::AjouterNoeudTexte(noeud, "GererParInterdiction", Booleen(m.GererParInterdiction()));
  TXMLUtils::AjouterNoeudCard(noeud, "InterdictionApplication", m.InterdictionApplication().FValeur);
  TXMLUtils::AjouterNoeudTexte(noeud, "ModePasDeBlacklistage", Booleen(m.ModePasDeBlacklistage()));
  TXMLUtils::AjouterNoeudTexte(noeud, "ActiverModeMachine", Booleen(m.ModeBlackListageMachine()));
  IDOMNode adresses = TXMLUtils::AjouterNoeudFils(noeud, "AdressesIPBlacklistage");
  for (const TypeIPBlackListage& regle : m.GetListeIPBlackListage())
  {
    // A rule whose kind was not recognised has no name worth writing, so it leaves the file at
    // this point.
    if (regle.Genre == ParametreSecurite_Erreur) continue;
    IDOMNode ip = TXMLUtils::AjouterNoeudFils(adresses, "IP");
    TXMLUtils::AffecterAttribut(ip, "genre", NomValeurEnum(regle.Genre));
    // A single address goes into "adresse", a range into "debut" and "fin". Lire relies on this to
    // rebuild an empty IPFin for a single address.
    if (regle.IPFin.EstVide())
      TXMLUtils::AffecterAttribut(ip, "adresse", regle.IPDebut.EnChaine());
    else
    {
      TXMLUtils::AffecterAttribut(ip, "debut", regle.IPDebut.EnChaine());
      TXMLUtils::AffecterAttribut(ip, "fin", regle.IPFin.EnChaine());
    }
  }
  FPersistance->EcrireFichier();
}

// Cuts the older form's single text, where ";" separates the entries and ":" their parts, as in
// "version 1.0;BOOLEAN:GererParInterdiction:1;NiveauSecurite:3". The engine is used untested,
// since Lire has already checked it.
void TStockageParametresSecurite::LireTousParametres(const std::string& ATexte)
{
  TBlackListageClientServeur& m = *FBlackListageClientServeur;
  m.EffacerIP();
  std::string reste = ATexte;
  if (TMethodesConversionChaine::DecodeTexte(reste, ";") != "version 1.0") return;
  // The ranges of this form go into the rule list too, so that the node written in the
  // current form keeps them.
  TypeListeIPBlackListage regles = m.GetListeIPBlackListage();
  TypeParametreInterdictionApplication interdiction = m.InterdictionApplication();
  for (;;)
  {
    std::string entree = TMethodesConversionChaine::DecodeTexte(reste, ";");
    // The end of the text and an empty entry look the same here, so anything after ";;" is not
    // read.
    if (entree.empty()) break;
    const std::string cle = TMethodesConversionChaine::DecodeTexte(entree, ":");
    if (cle == "IP")
    {
      const std::string debut = TMethodesConversionChaine::DecodeTexte(entree, ":");
      const std::string fin = TMethodesConversionChaine::DecodeTexte(entree, ":");
      const TypeParametreSecuriteClientServeur genre = GenreV1(TMethodesConversionChaine::DecodeTexte(entree, ":"));
      const TypeParametreSecuriteClientServeur interdit = GenreV1(TMethodesConversionChaine::DecodeTexte(entree, ":"));
      // An entry with at least one address becomes a rule. With neither, it sets the general
      // prohibition for the pair of kinds it names.
      if (!debut.empty() || !fin.empty())
      {
        TypeIPBlackListage regle;
        regle.Genre = genre;
        regle.IPDebut = TypeAdresseIP(debut.empty() ? fin : debut);
        if (!debut.empty() && !fin.empty() && fin != debut) regle.IPFin = TypeAdresseIP(fin);
        regles.push_back(regle);
      }
      else
        interdiction.AffecterInterdiction(interdit, genre, true);
    }
    else if (cle == "BOOLEAN")
    {
      const std::string nom = TMethodesConversionChaine::DecodeTexte(entree, ":");
      const std::int64_t valeur = Decimal(TMethodesConversionChaine::DecodeTexte(entree, ":"));
      if (nom == "GererParInterdiction") m.SetGererParInterdiction(valeur != 0);
      else if (nom == "FiltrageDesApplications") m.SetFiltrageDesApplications(valeur != 0);
    }
    else if (cle == "NiveauSecurite")
      FNiveau.Affecter(static_cast<std::int32_t>(Decimal(entree)));
  }
  // Installed only once the whole text is read. If Decimal raises earlier, neither the
  // prohibitions nor the rules collected so far reach the engine, and Lire does not get as far as
  // Ecrire.
  m.SetInterdictionApplication(interdiction);
  m.SetListeIPBlackListage(regles);
}

void TStockageParametresSecurite::Lire()
{
  if (!FPersistance || !FBlackListageClientServeur) return;
  TBlackListageClientServeur& m = *FBlackListageClientServeur;
  IDOMNode noeud;
  bool modele = false;
  std::int32_t version = 1;
  // The current name is tried first, so an older node still in the file counts only when there is
  // no current one. With neither, nothing is changed or written.
  if (!FPersistance->AtteindreNoeud(NOEUD, noeud, modele, version) &&
      !FPersistance->AtteindreNoeud(NOEUD_V1, noeud, modele, version))
    return;
  if (version > 2)
  {
    // A newer program's node: kept for it, the defaults serve here.
    Avertir(Format(LoadResString(StockageParametresSecurite_RS_VersionInconnue_D), {version}));
    // Leaves before the final Ecrire, which would replace the newer node with a version 2 one.
    return;
  }
  if (version == 1)
  {
    if (const IDOMNode tous = noeud.child("TOUSPARAMETRES")) LireTousParametres(tous.text().get());
    if (const IDOMNode mode = noeud.child("MODEPASDEBLACKLISTAGE"))
      m.SetModePasDeBlacklistage(TXMLUtils::ValeurBool(mode, ".", m.ModePasDeBlacklistage()));
  }
  else if (version == 2)
  {
    // The rules are replaced, not merged. For the other settings, the engine's present value is
    // the default, so a missing element changes nothing.
    m.EffacerIP();
    FNiveau.Affecter(TXMLUtils::ValeurInt(noeud, "NiveauSecurite", FNiveau.Lire()));
    m.SetFiltrageDesApplications(TXMLUtils::ValeurBool(noeud, "FiltrageDesApplications", m.FiltrageDesApplications()));
    m.SetGererParInterdiction(TXMLUtils::ValeurBool(noeud, "GererParInterdiction", m.GererParInterdiction()));
    TypeParametreInterdictionApplication interdiction;
    interdiction.FValeur = TXMLUtils::ValeurCardinal(noeud, "InterdictionApplication", m.InterdictionApplication().FValeur);
    m.SetModePasDeBlacklistage(TXMLUtils::ValeurBool(noeud, "ModePasDeBlacklistage", m.ModePasDeBlacklistage()));
    m.SetModeBlackListageMachine(TXMLUtils::ValeurBool(noeud, "ActiverModeMachine", m.ModeBlackListageMachine()));
    TypeListeIPBlackListage regles;
    for (const IDOMNode ip : noeud.child("AdressesIPBlacklistage").children("IP"))
    {
      TypeIPBlackListage regle;
      regle.Genre = GenreV2(ip.attribute("genre").value());
      // Accepts both forms written by Ecrire: "adresse" for one address, otherwise "debut",
      // completed by "fin" when it is not empty.
      const pugi::xml_attribute debut = ip.attribute("adresse") ? ip.attribute("adresse") : ip.attribute("debut");
      regle.IPDebut = TypeAdresseIP(debut.value());
      const std::string fin = ip.attribute("fin").value();
      if (!fin.empty()) regle.IPFin = TypeAdresseIP(fin);
      regles.push_back(regle);
    }
    m.SetInterdictionApplication(interdiction);
    m.SetListeIPBlackListage(regles);
  }
  // Comes last because Ecrire reads everything back from the engine. A version 2 node is written
  // again only when it was reported as modele.
  if (modele || version != 2) Ecrire();
}

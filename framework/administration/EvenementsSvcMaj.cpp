/*
 * Implements the journal events of the update service: each class gives a table of named, typed
 * attributes and a GetTexte that words the stored values. The base class does the storage and the
 * XML work by walking that table, so a new attribute needs just a table entry to be saved and read
 * back. To read an entry, create the event from its class name with CreerEvenementSvcMaj, call
 * DeserialiserDepuisXml to fill it, then GetTexte. The position in the table is also the position
 * in FTextes and FEntiers, and ENTREES at the end ties the classes to their creation functions.
 */
#include "framework/administration/EvenementsSvcMaj.h"

#include <charconv>
#include <pugixml.hpp>
#include <strings.h>

#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/administration/ConversionsStrictes.h"
#include "framework/administration/EvenementsSvcMaj_RS.h"

using G = TypeChampEvenementSvcMaj;

// No creation function here, unlike the concrete events: the base needs a field table, which each
// of them hands to its constructor.
KV_CLASSE_IMPL(TEvenementSvcMaj)

TEvenementSvcMaj::TEvenementSvcMaj(TArgCompte AArg, std::span<const TChampEvenementSvcMaj> AChamps)
    : TObjetSerialisable(AArg), FChamps(AChamps), FTextes(AChamps.size()), FEntiers(AChamps.size(), 0)
{
}

// Turns an attribute name into its position in the table, which is also its slot in both value
// vectors. Each attribute has a slot in both, though its kind uses just one, so a single index
// serves the text and integer accessors alike.
std::size_t TEvenementSvcMaj::Indice(const char* AAttribut) const
{
  // A linear search is enough for tables of a few entries. The comparison is case-sensitive, so
  // "StringErreur" and "stringErreur" are different attributes.
  for (std::size_t i = 0; i < FChamps.size(); ++i)
    if (std::string_view(FChamps[i].Nom) == AAttribut) return i;
  // Reached when a GetTexte or a caller names an attribute that is not in the table of its class;
  // raising here keeps a misspelt name from reading another slot.
  throw EArgumentException(std::string("Attribut inconnu : ") + AAttribut);
}

// Returns a copy. The kind is not checked: asked for an integer attribute, it gives the text slot,
// which the XML reading leaves untouched.
std::string TEvenementSvcMaj::Texte(const char* AAttribut) const { return FTextes[Indice(AAttribut)]; }
// Changes the text slot only; for an attribute of an integer kind the serialized value comes from
// FEntiers and would not change.
void TEvenementSvcMaj::SetTexte(const char* AAttribut, const std::string& AValeur) { FTextes[Indice(AAttribut)] = AValeur; }
// Serves numbers, booleans and statuses alike, all held as 32-bit integers. A slot is 0 until it
// is set or read from XML.
std::int32_t TEvenementSvcMaj::Entier(const char* AAttribut) const { return FEntiers[Indice(AAttribut)]; }
// Stores the raw 32 bits without a range check. For an unsigned kind the caller passes the signed
// value of the same bits, so 4294967295 is stored as -1.
void TEvenementSvcMaj::SetEntier(const char* AAttribut, std::int32_t AValeur) { FEntiers[Indice(AAttribut)] = AValeur; }

namespace
{
// Gives the name under which an enumeration value is written. A negative value stands for no known
// status and becomes an empty text, so it is never looked up as an enumeration value.
template <class E>
std::string NomOuVide(std::int32_t AValeur)
{
  return AValeur < 0 ? std::string() : NomValeurEnum(static_cast<E>(AValeur));
}

// The reverse of NomOuVide. An unknown name gives -1 instead of an error, so an entry with an
// unfamiliar status can still be read; writing it again produces an empty attribute, not the
// original name.
template <class E>
std::int32_t ValeurDuNom(const std::string& ANom)
{
  std::int64_t v = 0;
  // The lookup fills a 64-bit value, narrowed here because the slots hold 32 bits.
  return TypeInfo<E>()->ValeurDuNom(ANom, v) ? static_cast<std::int32_t>(v) : -1;
}

// Written unsigned, read back as the signed value of the same 32 bits: a code above
// 2^31 (a process's failure status) reads back rather than failing the entry.
std::int32_t EntierOuCardinal(const std::string& ATexte)
{
  const char* debut = ATexte.data();
  const char* fin = debut + ATexte.size();
  std::uint32_t u = 0;
  // A sign sends the text straight to EntierStrict, so "-5" gives -5. An empty text also skips
  // this block and ends in the conversion error.
  if (debut != fin && *debut != '-' && *debut != '+')
  {
    const auto r = std::from_chars(debut, fin, u);
    // Accepted only when the whole text was digits and fitted 32 bits. Example: "3221225786" is
    // above the signed maximum and comes back as -1073741510, which has the same bits.
    if (r.ec == std::errc() && r.ptr == fin) return static_cast<std::int32_t>(u);
  }
  // Also receives what the unsigned attempt refused, such as "12x" or "4294967296"; both fail here
  // too, so the caller gets an EConvertError that quotes the text.
  return EntierStrict(ATexte);
}
}  // namespace

// Writes one attribute per table entry, each as text in the form that DeserialiserDepuisXml
// expects for the same kind. A kind added to the enumeration needs a case in both switches.
void TEvenementSvcMaj::SerialiserDansXml(IDOMElement ANoeud)
{
  for (std::size_t i = 0; i < FChamps.size(); ++i)
  {
    std::string v;
    switch (FChamps[i].Genre)
    {
    case G::Chaine: v = FTextes[i]; break;
    // Signed decimal, so -1 is written "-1"; the unsigned kinds below write the same slot as
    // "4294967295".
    case G::Entier: v = std::to_string(FEntiers[i]); break;
    case G::Cardinal:
    // The cast changes the reading of the bits, not the bits: -1073741510 is written "3221225786",
    // which EntierOuCardinal turns back into the stored value.
    case G::CodeSortie: v = std::to_string(static_cast<std::uint32_t>(FEntiers[i])); break;
    // Any non-zero value is written "True" and comes back as 1, so a boolean slot set to 2 does
    // not survive a round trip unchanged.
    case G::Booleen: v = FEntiers[i] ? "True" : "False"; break;
    // Statuses are written by name, not by number, so renumbering the enumeration leaves existing
    // entries readable while renaming a value does not.
    case G::StatutRelance: v = NomOuVide<TypeStatutRelancementServiceWindows>(FEntiers[i]); break;
    case G::StatutArret: v = NomOuVide<TypeStatutEchecArretServiceWindows>(FEntiers[i]); break;
    }
    pugi::xml_attribute a = ANoeud.attribute(FChamps[i].Nom);
    // An attribute already present is reused and overwritten. Appending without this test would
    // put a second attribute of the same name on an element that is serialized twice.
    if (!a) a = ANoeud.append_attribute(FChamps[i].Nom);
    // pugixml copies the text into the document, so the local string may end with this turn of the
    // loop.
    a.set_value(v.c_str());
  }
}

// Fills the slots in table order. A conversion error leaves the call at once, with the earlier
// attributes already replaced and the later ones still holding their former values, so an event
// whose reading failed should not be used.
void TEvenementSvcMaj::DeserialiserDepuisXml(IDOMElement ANoeud)
{
  for (std::size_t i = 0; i < FChamps.size(); ++i)
  {
    // pugixml returns an empty text for a missing attribute, so absent and empty are treated
    // alike. What follows depends on the kind: a text becomes empty, while a plain number or a
    // boolean raises EConvertError.
    const std::string v = ANoeud.attribute(FChamps[i].Nom).as_string();
    switch (FChamps[i].Genre)
    {
    case G::Chaine: FTextes[i] = v; break;
    // Strict and signed: "3000000000" is refused here, although a Cardinal attribute would accept
    // it.
    case G::Entier: FEntiers[i] = EntierStrict(v); break;
    case G::Cardinal: FEntiers[i] = EntierOuCardinal(v); break;
    // The one kind that absorbs the conversion error. The text "abc" gives 0 here, whereas in a
    // Cardinal attribute it would make the whole reading fail.
    case G::CodeSortie:
      try
      {
        FEntiers[i] = EntierOuCardinal(v);
      }
      catch (const EConvertError&)
      {
        // The service writes anything here; the entry stays readable.
        FEntiers[i] = 0;
      }
      break;
    // Accepts the "True" and "False" written above, in any case, and numbers as well; the slot is
    // brought down to 0 or 1.
    case G::Booleen: FEntiers[i] = BooleenStrict(v) ? 1 : 0; break;
    // Never raises: a missing or unknown status name is stored as -1, and GetTexte then decides
    // what such an entry says.
    case G::StatutRelance: FEntiers[i] = ValeurDuNom<TypeStatutRelancementServiceWindows>(v); break;
    case G::StatutArret: FEntiers[i] = ValeurDuNom<TypeStatutEchecArretServiceWindows>(v); break;
    }
  }
}

namespace
{
// Short forms used by the GetTexte methods below: this one loads a resource text and fills its
// placeholders by position, so the order of the arguments is that of the sentence, not that of the
// table.
std::string F(const TResourceString& ARessource, TArgs AArgs) { return Format(LoadResString(ARessource), AArgs); }
// For the texts without placeholders, and for a fixed reason inserted as an argument into another
// sentence.
std::string L(const TResourceString& ARessource) { return LoadResString(ARessource); }
}  // namespace


// TEvenementNouvelleVersion
KV_CLASSE_IMPL_CREABLE(TEvenementNouvelleVersion, &KvCreerObjet<TEvenementNouvelleVersion>)
namespace
{
// The names are the XML attribute names: changing one makes the entries already written lose that
// value when they are read. The array has static storage, which matters because the base keeps a
// span over it, not a copy.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementNouvelleVersion[] = {{"produit", G::Chaine}, {"version", G::Chaine}};
}  // namespace
// Each event has the same form: the constructor gives its table to the base, which sizes the value
// slots from it.
TEvenementNouvelleVersion::TEvenementNouvelleVersion(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementNouvelleVersion) {}
std::string TEvenementNouvelleVersion::GetTexte()
{
  // The sentence takes the version before the product, the reverse of the table. Lookups go by
  // name, so the two orders are independent.
  return F(TEvenementNouvelleVersion_RS, {Texte("version"), Texte("produit")});
}

// TEvenementServeurOccupe
KV_CLASSE_IMPL_CREABLE(TEvenementServeurOccupe, &KvCreerObjet<TEvenementServeurOccupe>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementServeurOccupe[] = {{"produit", G::Chaine}};
}  // namespace
TEvenementServeurOccupe::TEvenementServeurOccupe(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementServeurOccupe) {}
std::string TEvenementServeurOccupe::GetTexte()
{
  return F(TEvenementServeurOccupe_RS, {Texte("produit")});
}

// TEvenementPlaceDisponibleInsuffisante
KV_CLASSE_IMPL_CREABLE(TEvenementPlaceDisponibleInsuffisante, &KvCreerObjet<TEvenementPlaceDisponibleInsuffisante>)
namespace
{
// The free space is a plain signed integer: a missing or malformed value makes the entry fail to
// read.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementPlaceDisponibleInsuffisante[] = {{"produit", G::Chaine}, {"placelibre", G::Entier}, {"lecteur", G::Chaine}};
}  // namespace
TEvenementPlaceDisponibleInsuffisante::TEvenementPlaceDisponibleInsuffisante(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementPlaceDisponibleInsuffisante) {}
std::string TEvenementPlaceDisponibleInsuffisante::GetTexte()
{
  // The drive is named before the space left, as in the message of
  // TSvcMajErreurPlaceDisqueInsuffisante.
  return F(TEvenementPlaceDisponibleInsuffisante_RS, {Texte("produit"), Texte("lecteur"), Entier("placelibre")});
}

// TEvenementFichierNonSigne
KV_CLASSE_IMPL_CREABLE(TEvenementFichierNonSigne, &KvCreerObjet<TEvenementFichierNonSigne>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementFichierNonSigne[] = {{"produit", G::Chaine}};
}  // namespace
TEvenementFichierNonSigne::TEvenementFichierNonSigne(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementFichierNonSigne) {}
std::string TEvenementFichierNonSigne::GetTexte()
{
  return F(TEvenementFichierNonSigne_RS, {Texte("produit")});
}

// TEvenementFinInstallation
KV_CLASSE_IMPL_CREABLE(TEvenementFinInstallation, &KvCreerObjet<TEvenementFinInstallation>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementFinInstallation[] = {{"produit", G::Chaine}, {"chemin", G::Chaine}};
}  // namespace
TEvenementFinInstallation::TEvenementFinInstallation(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementFinInstallation) {}
std::string TEvenementFinInstallation::GetTexte()
{
  return F(TEvenementFinInstallation_RS, {Texte("produit"), Texte("chemin")});
}

// TEvenementDemInst
KV_CLASSE_IMPL_CREABLE(TEvenementDemInst, &KvCreerObjet<TEvenementDemInst>)
namespace
{
// The same two attributes as the end of installation event. The table is repeated so that each
// event can change its attributes without touching another.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementDemInst[] = {{"produit", G::Chaine}, {"chemin", G::Chaine}};
}  // namespace
TEvenementDemInst::TEvenementDemInst(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementDemInst) {}
std::string TEvenementDemInst::GetTexte()
{
  return F(TEvenementDemInst_RS, {Texte("produit"), Texte("chemin")});
}

// TEvenementDemInstReEntrante
KV_CLASSE_IMPL_CREABLE(TEvenementDemInstReEntrante, &KvCreerObjet<TEvenementDemInstReEntrante>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementDemInstReEntrante[] = {{"produit", G::Chaine}, {"chemin", G::Chaine}};
}  // namespace
TEvenementDemInstReEntrante::TEvenementDemInstReEntrante(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementDemInstReEntrante) {}
std::string TEvenementDemInstReEntrante::GetTexte()
{
  return F(TEvenementDemInstReEntrante_RS, {Texte("produit"), Texte("chemin")});
}

// TEvenementRelServNT
KV_CLASSE_IMPL_CREABLE(TEvenementRelServNT, &KvCreerObjet<TEvenementRelServNT>)
namespace
{
// The status chooses the sentence, and the two details serve different statuses: "message" goes
// with an exception and "raisonarret" with a failure. Both are written to the XML whatever the
// status.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementRelServNT[] = {{"servNT", G::Chaine}, {"message", G::Chaine}, {"statut", G::StatutRelance}, {"raisonarret", G::Cardinal}};
}  // namespace
TEvenementRelServNT::TEvenementRelServNT(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementRelServNT) {}
std::string TEvenementRelServNT::GetTexte()
{
  // The stored integer is compared with the enumeration constants, the same values that
  // ValeurDuNom put there from the status name.
  switch (Entier("statut"))
  {
  // Success and a slow start share one sentence pattern, and a second resource text fills in the
  // outcome.
  case SRSW_Succes: return F(TEvenementRelServNT_RS_Resultat, {Texte("servNT"), L(TEvenementRelServNT_RS_Succes)});
  case SRSW_Echec:
    // A non-zero code is quoted in the sentence. It is passed as a signed integer, so a code of
    // 2^31 or more reaches Format as a negative number.
    if (Entier("raisonarret") != 0) return F(TEvenementRelServNT_RS_Impossible, {Texte("servNT"), Entier("raisonarret")});
    // Zero means that no code is known, so a fixed text for an unknown reason takes its place.
    // This is also what an event shows when "raisonarret" was never set.
    return F(TEvenementRelServNT_RS_Echec, {Texte("servNT"), L(TEvenementRelServNT_RS_RaisonInconnue)});
  // Same pattern as the failure without a code, with the exception's own message as the reason.
  case SRSW_Exception: return F(TEvenementRelServNT_RS_Echec, {Texte("servNT"), Texte("message")});
  case SRSW_DemarrageLongEnCours: return F(TEvenementRelServNT_RS_Resultat, {Texte("servNT"), L(TEvenementRelServNT_RS_Tarde)});
  // A status outside the cases above gives an empty text, not an error, so the caller must be
  // ready to show an entry without a sentence.
  default: return {};
  }
}

// TEvenementStopNT
KV_CLASSE_IMPL_CREABLE(TEvenementStopNT, &KvCreerObjet<TEvenementStopNT>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementStopNT[] = {{"servNT", G::Chaine}};
}  // namespace
TEvenementStopNT::TEvenementStopNT(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementStopNT) {}
std::string TEvenementStopNT::GetTexte()
{
  return F(TEvenementStopNT_RS, {Texte("servNT")});
}

// TEvenementEchecServiceNT
KV_CLASSE_IMPL_CREABLE(TEvenementEchecServiceNT, &KvCreerObjet<TEvenementEchecServiceNT>)
namespace
{
// Close to the restart event, but with the stop enumeration and without a numeric reason. The two
// status kinds are not interchangeable, because each looks names up in its own enumeration.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementEchecServiceNT[] = {{"servNT", G::Chaine}, {"message", G::Chaine}, {"statut", G::StatutArret}};
}  // namespace
TEvenementEchecServiceNT::TEvenementEchecServiceNT(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementEchecServiceNT) {}
std::string TEvenementEchecServiceNT::GetTexte()
{
  switch (Entier("statut"))
  {
  // The reason texts are borrowed from the restart event, so rewording them there changes this
  // sentence too.
  case SEASW_Echec: return F(TEvenementEchecServiceNT_RS, {Texte("servNT"), L(TEvenementRelServNT_RS_RaisonInconnue)});
  // The single case that uses "message"; for the other statuses its content is kept in the XML but
  // not shown.
  case SEASW_Exception: return F(TEvenementEchecServiceNT_RS, {Texte("servNT"), Texte("message")});
  case SEASW_ArretLongEnCours: return F(TEvenementEchecServiceNT_RS, {Texte("servNT"), L(TEvenementRelServNT_RS_Tarde)});
  // As for a restart, an unrecognized status gives an empty text.
  default: return {};
  }
}

// TEvenementRelanProc
KV_CLASSE_IMPL_CREABLE(TEvenementRelanProc, &KvCreerObjet<TEvenementRelanProc>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementRelanProc[] = {{"processus", G::Chaine}};
}  // namespace
TEvenementRelanProc::TEvenementRelanProc(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementRelanProc) {}
std::string TEvenementRelanProc::GetTexte()
{
  return F(TEvenementRelanProc_RS, {Texte("processus")});
}

// TEvenementEffacTele
KV_CLASSE_IMPL_CREABLE(TEvenementEffacTele, &KvCreerObjet<TEvenementEffacTele>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementEffacTele[] = {{"chemin", G::Chaine}};
}  // namespace
TEvenementEffacTele::TEvenementEffacTele(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementEffacTele) {}
std::string TEvenementEffacTele::GetTexte()
{
  return F(TEvenementEffacTele_RS, {Texte("chemin")});
}

// TEvenementPathProcessus
KV_CLASSE_IMPL_CREABLE(TEvenementPathProcessus, &KvCreerObjet<TEvenementPathProcessus>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementPathProcessus[] = {{"processus", G::Chaine}};
}  // namespace
TEvenementPathProcessus::TEvenementPathProcessus(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementPathProcessus) {}
std::string TEvenementPathProcessus::GetTexte()
{
  return F(TEvenementPathProcessus_RS, {Texte("processus")});
}

// TEvenementInstChang
KV_CLASSE_IMPL_CREABLE(TEvenementInstChang, &KvCreerObjet<TEvenementInstChang>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementInstChang[] = {{"produit", G::Chaine}};
}  // namespace
TEvenementInstChang::TEvenementInstChang(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementInstChang) {}
std::string TEvenementInstChang::GetTexte()
{
  return F(TEvenementInstChang_RS, {Texte("produit")});
}

// TEvenementKillProc
KV_CLASSE_IMPL_CREABLE(TEvenementKillProc, &KvCreerObjet<TEvenementKillProc>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementKillProc[] = {{"processus", G::Chaine}};
}  // namespace
TEvenementKillProc::TEvenementKillProc(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementKillProc) {}
std::string TEvenementKillProc::GetTexte()
{
  return F(TEvenementKillProc_RS, {Texte("processus")});
}

// TEvenementEchecKillProc
KV_CLASSE_IMPL_CREABLE(TEvenementEchecKillProc, &KvCreerObjet<TEvenementEchecKillProc>)
namespace
{
// The exit code has the tolerant kind: text that is not a number is read as 0, so the name of the
// process is not lost with it.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementEchecKillProc[] = {{"processus", G::Chaine}, {"exitCode", G::CodeSortie}};
}  // namespace
TEvenementEchecKillProc::TEvenementEchecKillProc(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementEchecKillProc) {}
std::string TEvenementEchecKillProc::GetTexte()
{
  // Passes the signed value, so an exit code written "3221225786" reaches the sentence as
  // -1073741510. A 0 may be a real code or one that could not be read.
  return F(TEvenementEchecKillProc_RS, {Texte("processus"), Entier("exitCode")});
}

// TEvenementDebutInst
KV_CLASSE_IMPL_CREABLE(TEvenementDebutInst, &KvCreerObjet<TEvenementDebutInst>)
namespace
{
// "param" is saved and read back like the others but has no place in the sentence, so it can be
// consulted only through Texte or in the XML.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementDebutInst[] = {{"produitTelecharge", G::Chaine}, {"cheminInstalle", G::Chaine}, {"param", G::Chaine}};
}  // namespace
TEvenementDebutInst::TEvenementDebutInst(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementDebutInst) {}
std::string TEvenementDebutInst::GetTexte()
{
  return F(TEvenementDebutInst_RS, {Texte("produitTelecharge"), Texte("cheminInstalle")});
}

// TEvenementArretApp
KV_CLASSE_IMPL_CREABLE(TEvenementArretApp, &KvCreerObjet<TEvenementArretApp>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementArretApp[] = {{"nomApplication", G::Chaine}};
}  // namespace
TEvenementArretApp::TEvenementArretApp(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementArretApp) {}
std::string TEvenementArretApp::GetTexte()
{
  return F(TEvenementArretApp_RS, {Texte("nomApplication")});
}

// TEvenementErrImp
KV_CLASSE_IMPL_CREABLE(TEvenementErrImp, &KvCreerObjet<TEvenementErrImp>)
namespace
{
// Unsigned in the XML, which lets an error code of 2^31 or more be read back; the strict signed
// kind would refuse it.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErrImp[] = {{"erreurProc", G::Cardinal}};
}  // namespace
TEvenementErrImp::TEvenementErrImp(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErrImp) {}
std::string TEvenementErrImp::GetTexte()
{
  // The slot is signed: a code written "4294967295" reaches the sentence as -1.
  return F(TEvenementErrImp_RS, {Entier("erreurProc")});
}

// TEvenementErrPre
KV_CLASSE_IMPL_CREABLE(TEvenementErrPre, &KvCreerObjet<TEvenementErrPre>)
namespace
{
// The error is already a text here, so nothing is converted on reading and an absent attribute
// simply leaves it empty.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErrPre[] = {{"stringErreur", G::Chaine}};
}  // namespace
TEvenementErrPre::TEvenementErrPre(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErrPre) {}
std::string TEvenementErrPre::GetTexte()
{
  return F(TEvenementErrPre_RS, {Texte("stringErreur")});
}

// TEvenementErrInstCreatProc
KV_CLASSE_IMPL_CREABLE(TEvenementErrInstCreatProc, &KvCreerObjet<TEvenementErrInstCreatProc>)
namespace
{
// The same unsigned kind as "erreurProc" in TEvenementErrImp, under another attribute name; unlike
// an exit code, an unreadable value makes the reading fail.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErrInstCreatProc[] = {{"cardinalErreur", G::Cardinal}};
}  // namespace
TEvenementErrInstCreatProc::TEvenementErrInstCreatProc(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErrInstCreatProc) {}
std::string TEvenementErrInstCreatProc::GetTexte()
{
  return F(TEvenementErrInstCreatProc_RS, {Entier("cardinalErreur")});
}

// TEvenementErreurTeleIna
KV_CLASSE_IMPL_CREABLE(TEvenementErreurTeleIna, &KvCreerObjet<TEvenementErreurTeleIna>)
namespace
{
// These two names begin with a capital, unlike those of the other events. XML attribute names and
// Indice are both case-sensitive, so the spelling must be kept exactly.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErreurTeleIna[] = {{"StringErreur", G::Chaine}, {"CheminExe", G::Chaine}};
}  // namespace
TEvenementErreurTeleIna::TEvenementErreurTeleIna(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErreurTeleIna) {}
std::string TEvenementErreurTeleIna::GetTexte()
{
  // The path comes first in the sentence, although the error text comes first in the table.
  return F(TEvenementErreurTeleIna_RS, {Texte("CheminExe"), Texte("StringErreur")});
}

// TEvenementTimeOut
KV_CLASSE_IMPL_CREABLE(TEvenementTimeOut, &KvCreerObjet<TEvenementTimeOut>)
namespace
{
// The value is not part of the sentence, yet it is still required on reading: without a valid
// number the conversion error is raised before GetTexte can be called.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementTimeOut[] = {{"timeOut", G::Cardinal}};
}  // namespace
TEvenementTimeOut::TEvenementTimeOut(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementTimeOut) {}
std::string TEvenementTimeOut::GetTexte()
{
  // A fixed text: the duration is left in the entry for whoever reads the XML.
  return L(TEvenementTimeOut_RS);
}

// TEvenementEnreProd
KV_CLASSE_IMPL_CREABLE(TEvenementEnreProd, &KvCreerObjet<TEvenementEnreProd>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementEnreProd[] = {{"produit", G::Chaine}};
}  // namespace
TEvenementEnreProd::TEvenementEnreProd(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementEnreProd) {}
std::string TEvenementEnreProd::GetTexte()
{
  return F(TEvenementEnreProd_RS, {Texte("produit")});
}

// TEvenementEnreNouvInstProd
KV_CLASSE_IMPL_CREABLE(TEvenementEnreNouvInstProd, &KvCreerObjet<TEvenementEnreNouvInstProd>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementEnreNouvInstProd[] = {{"produit", G::Chaine}};
}  // namespace
TEvenementEnreNouvInstProd::TEvenementEnreNouvInstProd(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementEnreNouvInstProd) {}
std::string TEvenementEnreNouvInstProd::GetTexte()
{
  return F(TEvenementEnreNouvInstProd_RS, {Texte("produit")});
}

// TEvenementEnreMajProd
KV_CLASSE_IMPL_CREABLE(TEvenementEnreMajProd, &KvCreerObjet<TEvenementEnreMajProd>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementEnreMajProd[] = {{"produit", G::Chaine}};
}  // namespace
TEvenementEnreMajProd::TEvenementEnreMajProd(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementEnreMajProd) {}
std::string TEvenementEnreMajProd::GetTexte()
{
  return F(TEvenementEnreMajProd_RS, {Texte("produit")});
}

// TEvenementErrConnex
KV_CLASSE_IMPL_CREABLE(TEvenementErrConnex, &KvCreerObjet<TEvenementErrConnex>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErrConnex[] = {{"produit", G::Chaine}};
}  // namespace
TEvenementErrConnex::TEvenementErrConnex(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErrConnex) {}
std::string TEvenementErrConnex::GetTexte()
{
  return F(TEvenementErrConnex_RS, {Texte("produit")});
}

// TEvenementErrNamedPipe
KV_CLASSE_IMPL_CREABLE(TEvenementErrNamedPipe, &KvCreerObjet<TEvenementErrNamedPipe>)
namespace
{
// Two free texts. "processInfo" is kept as it was given and inserted unchanged into the sentence.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErrNamedPipe[] = {{"produit", G::Chaine}, {"processInfo", G::Chaine}};
}  // namespace
TEvenementErrNamedPipe::TEvenementErrNamedPipe(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErrNamedPipe) {}
std::string TEvenementErrNamedPipe::GetTexte()
{
  return F(TEvenementErrNamedPipe_RS, {Texte("produit"), Texte("processInfo")});
}

// TEvenementErrNamedPipeMess
KV_CLASSE_IMPL_CREABLE(TEvenementErrNamedPipeMess, &KvCreerObjet<TEvenementErrNamedPipeMess>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErrNamedPipeMess[] = {{"message", G::Chaine}};
}  // namespace
TEvenementErrNamedPipeMess::TEvenementErrNamedPipeMess(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErrNamedPipeMess) {}
std::string TEvenementErrNamedPipeMess::GetTexte()
{
  return F(TEvenementErrNamedPipeMess_RS, {Texte("message")});
}

// TEvenementChangOpt
KV_CLASSE_IMPL_CREABLE(TEvenementChangOpt, &KvCreerObjet<TEvenementChangOpt>)
namespace
{
// The two booleans decide how much of the rest counts: "heureFixe" matters only when "majAuto" is
// true, and "horaire" only when both are. All four must still be readable, since an empty number
// or boolean raises on reading.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementChangOpt[] = {{"produit", G::Chaine}, {"majAuto", G::Booleen}, {"heureFixe", G::Booleen}, {"horaire", G::Cardinal}};
}  // namespace
TEvenementChangOpt::TEvenementChangOpt(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementChangOpt) {}
std::string TEvenementChangOpt::GetTexte()
{
  // Tested first, so a disabled update is reported as such even if a fixed time is still stored. A
  // new event, whose slots are all 0, also ends here.
  if (!Entier("majAuto")) return F(TEvenementChangOpt_RS_Desactivation, {Texte("produit")});
  // Updates are on but without a fixed time, so "horaire" is ignored.
  if (!Entier("heureFixe")) return F(TEvenementChangOpt_RS_Automatique, {Texte("produit")});
  // The minute of the day taken as unsigned, as it was written.
  const std::uint32_t horaire = static_cast<std::uint32_t>(Entier("horaire"));
  // Minutes past the hour: 485 gives 485 % 60 = 5, and 1439 gives 59.
  std::string minutes = std::to_string(horaire % 60);
  // Pads to two digits so that 485 reads as 8 and "05", not 8 and "5". The remainder is at most
  // 59, so one zero is enough.
  if (minutes.size() < 2) minutes.insert(0, "0");
  // The hour is an integer and the minutes a text, because the padding would be lost in a number.
  // The cast cannot overflow: the largest unsigned value divided by 60 is 71582788.
  return F(TEvenementChangOpt_RS_Silencieuse, {Texte("produit"), static_cast<std::int32_t>(horaire / 60), minutes});
}

// TEvenementMeillVers
KV_CLASSE_IMPL_CREABLE(TEvenementMeillVers, &KvCreerObjet<TEvenementMeillVers>)
namespace
{
// The version comes first in the table and so in a newly written element; readers find attributes
// by name and do not depend on that order.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementMeillVers[] = {{"version", G::Chaine}, {"produit", G::Chaine}};
}  // namespace
TEvenementMeillVers::TEvenementMeillVers(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementMeillVers) {}
std::string TEvenementMeillVers::GetTexte()
{
  return F(TEvenementMeillVers_RS, {Texte("produit"), Texte("version")});
}

// TEvenementTraceInfo
KV_CLASSE_IMPL_CREABLE(TEvenementTraceInfo, &KvCreerObjet<TEvenementTraceInfo>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementTraceInfo[] = {{"produit", G::Chaine}, {"version", G::Chaine}};
}  // namespace
TEvenementTraceInfo::TEvenementTraceInfo(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementTraceInfo) {}
std::string TEvenementTraceInfo::GetTexte()
{
  return F(TEvenementTraceInfo_RS, {Texte("produit"), Texte("version")});
}

// TEvenementDossierInaccessible
KV_CLASSE_IMPL_CREABLE(TEvenementDossierInaccessible, &KvCreerObjet<TEvenementDossierInaccessible>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementDossierInaccessible[] = {{"produit", G::Chaine}, {"dossier", G::Chaine}};
}  // namespace
TEvenementDossierInaccessible::TEvenementDossierInaccessible(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementDossierInaccessible) {}
std::string TEvenementDossierInaccessible::GetTexte()
{
  return F(TEvenementDossierInaccessible_RS, {Texte("produit"), Texte("dossier")});
}

// TEvenementRefusArret
KV_CLASSE_IMPL_CREABLE(TEvenementRefusArret, &KvCreerObjet<TEvenementRefusArret>)
namespace
{
// The reason for the refusal and the path are both free texts, and an entry that lacks one can
// still be read and leaves a gap in the sentence.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementRefusArret[] = {{"produit", G::Chaine}, {"message", G::Chaine}, {"chemin", G::Chaine}};
}  // namespace
TEvenementRefusArret::TEvenementRefusArret(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementRefusArret) {}
std::string TEvenementRefusArret::GetTexte()
{
  return F(TEvenementRefusArret_RS, {Texte("produit"), Texte("message"), Texte("chemin")});
}

// TEvenementVersionExacte
KV_CLASSE_IMPL_CREABLE(TEvenementVersionExacte, &KvCreerObjet<TEvenementVersionExacte>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementVersionExacte[] = {{"version", G::Chaine}, {"produit", G::Chaine}};
}  // namespace
TEvenementVersionExacte::TEvenementVersionExacte(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementVersionExacte) {}
std::string TEvenementVersionExacte::GetTexte()
{
  return F(TEvenementVersionExacte_RS, {Texte("produit"), Texte("version")});
}

// TEvenementFinTele
KV_CLASSE_IMPL_CREABLE(TEvenementFinTele, &KvCreerObjet<TEvenementFinTele>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementFinTele[] = {{"produit", G::Chaine}};
}  // namespace
TEvenementFinTele::TEvenementFinTele(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementFinTele) {}
std::string TEvenementFinTele::GetTexte()
{
  return F(TEvenementFinTele_RS, {Texte("produit")});
}

// TEvenementDebTel
KV_CLASSE_IMPL_CREABLE(TEvenementDebTel, &KvCreerObjet<TEvenementDebTel>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementDebTel[] = {{"produit", G::Chaine}, {"url", G::Chaine}};
}  // namespace
TEvenementDebTel::TEvenementDebTel(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementDebTel) {}
std::string TEvenementDebTel::GetTexte()
{
  return F(TEvenementDebTel_RS, {Texte("produit"), Texte("url")});
}

// TEvenementClean
KV_CLASSE_IMPL_CREABLE(TEvenementClean, &KvCreerObjet<TEvenementClean>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementClean[] = {{"produit", G::Chaine}};
}  // namespace
TEvenementClean::TEvenementClean(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementClean) {}
std::string TEvenementClean::GetTexte()
{
  return F(TEvenementClean_RS, {Texte("produit")});
}

// TEvenementPertInter
KV_CLASSE_IMPL_CREABLE(TEvenementPertInter, &KvCreerObjet<TEvenementPertInter>)
namespace
{
// An event without attributes. An empty span is used because C++ has no arrays of size zero; the
// base then allocates no slots, and both XML loops do nothing.
constexpr std::span<const TChampEvenementSvcMaj> CHAMPS_TEvenementPertInter;
}  // namespace
TEvenementPertInter::TEvenementPertInter(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementPertInter) {}
std::string TEvenementPertInter::GetTexte()
{
  // There is nothing to look up: any call to Texte or Entier on this event would raise
  // EArgumentException, so the text must stay free of placeholders.
  return L(TEvenementPertInter_RS);
}

// TEvenementFermeture
KV_CLASSE_IMPL_CREABLE(TEvenementFermeture, &KvCreerObjet<TEvenementFermeture>)
namespace
{
constexpr std::span<const TChampEvenementSvcMaj> CHAMPS_TEvenementFermeture;
}  // namespace
TEvenementFermeture::TEvenementFermeture(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementFermeture) {}
std::string TEvenementFermeture::GetTexte()
{
  return L(TEvenementFermeture_RS);
}

// TEvenementDemarrage
KV_CLASSE_IMPL_CREABLE(TEvenementDemarrage, &KvCreerObjet<TEvenementDemarrage>)
namespace
{
constexpr std::span<const TChampEvenementSvcMaj> CHAMPS_TEvenementDemarrage;
}  // namespace
TEvenementDemarrage::TEvenementDemarrage(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementDemarrage) {}
std::string TEvenementDemarrage::GetTexte()
{
  return L(TEvenementDemarrage_RS);
}

// TEvenementChangProx
KV_CLASSE_IMPL_CREABLE(TEvenementChangProx, &KvCreerObjet<TEvenementChangProx>)
namespace
{
constexpr std::span<const TChampEvenementSvcMaj> CHAMPS_TEvenementChangProx;
}  // namespace
TEvenementChangProx::TEvenementChangProx(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementChangProx) {}
std::string TEvenementChangProx::GetTexte()
{
  return L(TEvenementChangProx_RS);
}

// TEvenementInterOK
KV_CLASSE_IMPL_CREABLE(TEvenementInterOK, &KvCreerObjet<TEvenementInterOK>)
namespace
{
constexpr std::span<const TChampEvenementSvcMaj> CHAMPS_TEvenementInterOK;
}  // namespace
TEvenementInterOK::TEvenementInterOK(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementInterOK) {}
std::string TEvenementInterOK::GetTexte()
{
  return L(TEvenementInterOK_RS);
}

// TEvenementErrTele
KV_CLASSE_IMPL_CREABLE(TEvenementErrTele, &KvCreerObjet<TEvenementErrTele>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErrTele[] = {{"produit", G::Chaine}, {"message", G::Chaine}};
}  // namespace
TEvenementErrTele::TEvenementErrTele(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErrTele) {}
std::string TEvenementErrTele::GetTexte()
{
  return F(TEvenementErrTele_RS, {Texte("produit"), Texte("message")});
}

// TEvenementTypeMimeInvalid
KV_CLASSE_IMPL_CREABLE(TEvenementTypeMimeInvalid, &KvCreerObjet<TEvenementTypeMimeInvalid>)
namespace
{
// "message" completes the type with the details of the rejected response, and all three values
// appear in the sentence in table order.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementTypeMimeInvalid[] = {{"produit", G::Chaine}, {"typeMime", G::Chaine}, {"message", G::Chaine}};
}  // namespace
TEvenementTypeMimeInvalid::TEvenementTypeMimeInvalid(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementTypeMimeInvalid) {}
std::string TEvenementTypeMimeInvalid::GetTexte()
{
  return F(TEvenementTypeMimeInvalid_RS, {Texte("produit"), Texte("typeMime"), Texte("message")});
}

// TEvenementErrHttp
KV_CLASSE_IMPL_CREABLE(TEvenementErrHttp, &KvCreerObjet<TEvenementErrHttp>)
namespace
{
// The HTTP status is stored as text, so it is never converted and cannot make the reading fail,
// even when it is empty.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErrHttp[] = {{"status", G::Chaine}};
}  // namespace
TEvenementErrHttp::TEvenementErrHttp(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErrHttp) {}
std::string TEvenementErrHttp::GetTexte()
{
  return F(TEvenementErrHttp_RS, {Texte("status")});
}

// TEvenementErrConnecWinHttp
KV_CLASSE_IMPL_CREABLE(TEvenementErrConnecWinHttp, &KvCreerObjet<TEvenementErrConnecWinHttp>)
namespace
{
// A signed number, unlike most other error codes here: it is written with its sign, and a value
// above 2147483647 is refused on reading.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErrConnecWinHttp[] = {{"codeErreur", G::Entier}};
}  // namespace
TEvenementErrConnecWinHttp::TEvenementErrConnecWinHttp(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErrConnecWinHttp) {}
// Lets TSvcMajErreurConnecWinHttp obtain the sentence for a code without going through XML. The
// slot is set in the body because it exists only once the base constructor has sized the vectors.
TEvenementErrConnecWinHttp::TEvenementErrConnecWinHttp(std::int32_t ACodeErreur) : TEvenementSvcMaj(TArgCompte{true}, CHAMPS_TEvenementErrConnecWinHttp) { SetEntier("codeErreur", ACodeErreur); }
std::string TEvenementErrConnecWinHttp::GetTexte()
{
  return F(TEvenementErrConnecWinHttp_RS, {Entier("codeErreur")});
}

// TEvenementErrConnecWinHttpV2
KV_CLASSE_IMPL_CREABLE(TEvenementErrConnecWinHttpV2, &KvCreerObjet<TEvenementErrConnecWinHttpV2>)
namespace
{
// Carries a ready-made message where TEvenementErrConnecWinHttp carries a code. The two are
// separate classes with separate attributes, so entries of either form can be read.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErrConnecWinHttpV2[] = {{"messageerreurhttp", G::Chaine}};
}  // namespace
TEvenementErrConnecWinHttpV2::TEvenementErrConnecWinHttpV2(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErrConnecWinHttpV2) {}
std::string TEvenementErrConnecWinHttpV2::GetTexte()
{
  // The message is joined on rather than formatted, so the resource text must end ready for the
  // opening quote. An empty message leaves a pair of empty quotes.
  return L(TEvenementErrConnecWinHttpV2_RS) + "\"" + Texte("messageerreurhttp") + "\"";
}

// TEvenementErrSoapServeur
KV_CLASSE_IMPL_CREABLE(TEvenementErrSoapServeur, &KvCreerObjet<TEvenementErrSoapServeur>)
namespace
{
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementErrSoapServeur[] = {{"message", G::Chaine}, {"produit", G::Chaine}};
}  // namespace
TEvenementErrSoapServeur::TEvenementErrSoapServeur(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementErrSoapServeur) {}
std::string TEvenementErrSoapServeur::GetTexte()
{
  return F(TEvenementErrSoapServeur_RS, {Texte("produit"), Texte("message")});
}

// TEvenementTelechargementLangue
KV_CLASSE_IMPL_CREABLE(TEvenementTelechargementLangue, &KvCreerObjet<TEvenementTelechargementLangue>)
namespace
{
// "natureevenement" says which of the other attributes count: the address and file for a success,
// the error text for a failure, and the HTTP code only if there was one.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementTelechargementLangue[] = {{"natureevenement", G::Entier}, {"codehttp", G::Chaine}, {"chaineerreur", G::Chaine}, {"url", G::Chaine}, {"fichier", G::Chaine}};
}  // namespace
TEvenementTelechargementLangue::TEvenementTelechargementLangue(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementTelechargementLangue) {}
std::string TEvenementTelechargementLangue::GetTexte()
{
  // The nature is compared as a plain number. It is 0 in a new event, which therefore reads as a
  // success until the field is set.
  switch (Entier("natureevenement"))
  {
  case 0: return F(TEvenementTelechargementLangue_RS_Reussi, {Texte("url"), Texte("fichier")});
  case 1:
    // The HTTP code is a text so that "no code" can be told from any number: empty means the
    // failure happened without one, and the shorter sentence below is used.
    if (!Texte("codehttp").empty()) return F(TEvenementTelechargementLangue_RS_EchecCode, {Texte("url"), Texte("chaineerreur"), Texte("codehttp")});
    return F(TEvenementTelechargementLangue_RS_Echec, {Texte("url"), Texte("chaineerreur")});
  // An unexpected error shows just its text; the address, file and code are not mentioned even if
  // they are filled in.
  case 2: return F(TEvenementTelechargementLangue_RS_Inattendue, {Texte("chaineerreur")});
  // Any other number is kept in the entry but yields an empty text.
  default: return {};
  }
}

// TEvenementUtilisationCacheTelechargement
KV_CLASSE_IMPL_CREABLE(TEvenementUtilisationCacheTelechargement, &KvCreerObjet<TEvenementUtilisationCacheTelechargement>)
namespace
{
// No boolean tells success from failure: an empty "erreur" is what marks a success, so a failure
// must be recorded with a non-empty text.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementUtilisationCacheTelechargement[] = {{"exeinstallation", G::Chaine}, {"erreur", G::Chaine}, {"etape", G::Entier}};
}  // namespace
TEvenementUtilisationCacheTelechargement::TEvenementUtilisationCacheTelechargement(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementUtilisationCacheTelechargement) {}
std::string TEvenementUtilisationCacheTelechargement::GetTexte()
{
  // The step number is shown only here, to say how far the use of the cache had got; on success it
  // is stored but not shown.
  if (!Texte("erreur").empty()) return F(TEvenementUtilisationCacheTelechargement_RS_Echec, {Entier("etape"), Texte("exeinstallation"), Texte("erreur")});
  return F(TEvenementUtilisationCacheTelechargement_RS_Reussite, {Texte("exeinstallation")});
}

// TEvenementInstallationMajeure
KV_CLASSE_IMPL_CREABLE(TEvenementInstallationMajeure, &KvCreerObjet<TEvenementInstallationMajeure>)
namespace
{
// One class covers three moments of a major installation, told apart by which texts are filled in:
// the request has just the product, a success adds the path, and a failure adds the error.
constexpr TChampEvenementSvcMaj CHAMPS_TEvenementInstallationMajeure[] = {{"produitmajeur", G::Chaine}, {"erreur", G::Chaine}, {"chemininstall", G::Chaine}};
}  // namespace
TEvenementInstallationMajeure::TEvenementInstallationMajeure(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementInstallationMajeure) {}
std::string TEvenementInstallationMajeure::GetTexte()
{
  // The error is tested before the path, so an entry that has both is reported as a failure.
  if (!Texte("erreur").empty()) return F(TEvenementInstallationMajeure_RS_Echec, {Texte("produitmajeur"), Texte("erreur")});
  if (!Texte("chemininstall").empty()) return F(TEvenementInstallationMajeure_RS_Succes, {Texte("produitmajeur"), Texte("chemininstall")});
  // Neither an error nor a path: the installation has only been requested.
  return F(TEvenementInstallationMajeure_RS_Demande, {Texte("produitmajeur")});
}

// TEvenementRangeAbsent
KV_CLASSE_IMPL_CREABLE(TEvenementRangeAbsent, &KvCreerObjet<TEvenementRangeAbsent>)
namespace
{
constexpr std::span<const TChampEvenementSvcMaj> CHAMPS_TEvenementRangeAbsent;
}  // namespace
TEvenementRangeAbsent::TEvenementRangeAbsent(TArgCompte AArg) : TEvenementSvcMaj(AArg, CHAMPS_TEvenementRangeAbsent) {}
std::string TEvenementRangeAbsent::GetTexte()
{
  return L(TEvenementRangeAbsent_RS);
}


namespace
{
// Pairs the two things needed for each event class: its class description, which holds the name,
// and a function that builds an instance.
struct TEntreeClasse
{
  // A function and not the class description itself, so filling the table calls nothing;
  // ClasseStatique runs only when an entry is consulted.
  TClass (*Classe)();
  TRef<TEvenementSvcMaj> (*Creer)();
};
// Gives every event class a creation function of one and the same type, returning the base
// reference, so that they can all sit in one table.
template <class C>
TRef<TEvenementSvcMaj> Creer()
{
  return NouveauRef<C>();
}
// The single list of the known events: a class left out of it is absent from
// ClassesEvenementsSvcMaj and cannot be created by CreerEvenementSvcMaj. Both elements of a line
// must name the same class, since nothing checks that they agree.
const TEntreeClasse ENTREES[] = {
    {&TEvenementNouvelleVersion::ClasseStatique, &Creer<TEvenementNouvelleVersion>},
    {&TEvenementServeurOccupe::ClasseStatique, &Creer<TEvenementServeurOccupe>},
    {&TEvenementPlaceDisponibleInsuffisante::ClasseStatique, &Creer<TEvenementPlaceDisponibleInsuffisante>},
    {&TEvenementFichierNonSigne::ClasseStatique, &Creer<TEvenementFichierNonSigne>},
    {&TEvenementFinInstallation::ClasseStatique, &Creer<TEvenementFinInstallation>},
    {&TEvenementDemInst::ClasseStatique, &Creer<TEvenementDemInst>},
    {&TEvenementDemInstReEntrante::ClasseStatique, &Creer<TEvenementDemInstReEntrante>},
    {&TEvenementRelServNT::ClasseStatique, &Creer<TEvenementRelServNT>},
    {&TEvenementStopNT::ClasseStatique, &Creer<TEvenementStopNT>},
    {&TEvenementEchecServiceNT::ClasseStatique, &Creer<TEvenementEchecServiceNT>},
    {&TEvenementRelanProc::ClasseStatique, &Creer<TEvenementRelanProc>},
    {&TEvenementEffacTele::ClasseStatique, &Creer<TEvenementEffacTele>},
    {&TEvenementPathProcessus::ClasseStatique, &Creer<TEvenementPathProcessus>},
    {&TEvenementInstChang::ClasseStatique, &Creer<TEvenementInstChang>},
    {&TEvenementKillProc::ClasseStatique, &Creer<TEvenementKillProc>},
    {&TEvenementEchecKillProc::ClasseStatique, &Creer<TEvenementEchecKillProc>},
    {&TEvenementDebutInst::ClasseStatique, &Creer<TEvenementDebutInst>},
    {&TEvenementArretApp::ClasseStatique, &Creer<TEvenementArretApp>},
    {&TEvenementErrImp::ClasseStatique, &Creer<TEvenementErrImp>},
    {&TEvenementErrPre::ClasseStatique, &Creer<TEvenementErrPre>},
    {&TEvenementErrInstCreatProc::ClasseStatique, &Creer<TEvenementErrInstCreatProc>},
    {&TEvenementErreurTeleIna::ClasseStatique, &Creer<TEvenementErreurTeleIna>},
    {&TEvenementTimeOut::ClasseStatique, &Creer<TEvenementTimeOut>},
    {&TEvenementEnreProd::ClasseStatique, &Creer<TEvenementEnreProd>},
    {&TEvenementEnreNouvInstProd::ClasseStatique, &Creer<TEvenementEnreNouvInstProd>},
    {&TEvenementEnreMajProd::ClasseStatique, &Creer<TEvenementEnreMajProd>},
    {&TEvenementErrConnex::ClasseStatique, &Creer<TEvenementErrConnex>},
    {&TEvenementErrNamedPipe::ClasseStatique, &Creer<TEvenementErrNamedPipe>},
    {&TEvenementErrNamedPipeMess::ClasseStatique, &Creer<TEvenementErrNamedPipeMess>},
    {&TEvenementChangOpt::ClasseStatique, &Creer<TEvenementChangOpt>},
    {&TEvenementMeillVers::ClasseStatique, &Creer<TEvenementMeillVers>},
    {&TEvenementTraceInfo::ClasseStatique, &Creer<TEvenementTraceInfo>},
    {&TEvenementDossierInaccessible::ClasseStatique, &Creer<TEvenementDossierInaccessible>},
    {&TEvenementRefusArret::ClasseStatique, &Creer<TEvenementRefusArret>},
    {&TEvenementVersionExacte::ClasseStatique, &Creer<TEvenementVersionExacte>},
    {&TEvenementFinTele::ClasseStatique, &Creer<TEvenementFinTele>},
    {&TEvenementDebTel::ClasseStatique, &Creer<TEvenementDebTel>},
    {&TEvenementClean::ClasseStatique, &Creer<TEvenementClean>},
    {&TEvenementPertInter::ClasseStatique, &Creer<TEvenementPertInter>},
    {&TEvenementFermeture::ClasseStatique, &Creer<TEvenementFermeture>},
    {&TEvenementDemarrage::ClasseStatique, &Creer<TEvenementDemarrage>},
    {&TEvenementChangProx::ClasseStatique, &Creer<TEvenementChangProx>},
    {&TEvenementInterOK::ClasseStatique, &Creer<TEvenementInterOK>},
    {&TEvenementErrTele::ClasseStatique, &Creer<TEvenementErrTele>},
    {&TEvenementTypeMimeInvalid::ClasseStatique, &Creer<TEvenementTypeMimeInvalid>},
    {&TEvenementErrHttp::ClasseStatique, &Creer<TEvenementErrHttp>},
    {&TEvenementErrConnecWinHttp::ClasseStatique, &Creer<TEvenementErrConnecWinHttp>},
    {&TEvenementErrConnecWinHttpV2::ClasseStatique, &Creer<TEvenementErrConnecWinHttpV2>},
    {&TEvenementErrSoapServeur::ClasseStatique, &Creer<TEvenementErrSoapServeur>},
    {&TEvenementTelechargementLangue::ClasseStatique, &Creer<TEvenementTelechargementLangue>},
    {&TEvenementUtilisationCacheTelechargement::ClasseStatique, &Creer<TEvenementUtilisationCacheTelechargement>},
    {&TEvenementInstallationMajeure::ClasseStatique, &Creer<TEvenementInstallationMajeure>},
    {&TEvenementRangeAbsent::ClasseStatique, &Creer<TEvenementRangeAbsent>},
};
}  // namespace

// The class descriptions in the order of ENTREES. The span refers to a static vector, so it stays
// valid after the call and the caller has nothing to release.
std::span<const TClass> ClassesEvenementsSvcMaj()
{
  // The lambda runs once, on the first call, and later calls return the same vector; C++
  // guarantees that this initialization is done once even when threads compete for it.
  static const std::vector<TClass> classes = [] {
    std::vector<TClass> r;
    for (const TEntreeClasse& e : ENTREES) r.push_back(e.Classe());
    return r;
  }();
  return classes;
}

// Creates an event from the class name found in a journal entry. The result has empty texts and
// zero integers until DeserialiserDepuisXml is called on it.
TRef<TEvenementSvcMaj> CreerEvenementSvcMaj(const std::string& ANomClasse)
{
  // The case of the name is ignored, so "tevenementdeminst" finds TEvenementDemInst. The whole
  // name must match: TEvenementDemInstReEntrante is not taken for the shorter one.
  for (const TEntreeClasse& e : ENTREES)
    if (strcasecmp(e.Classe()->Nom, ANomClasse.c_str()) == 0) return e.Creer();
  // An unknown name gives an empty reference and raises nothing, so the caller must test the
  // result before using it.
  return {};
}

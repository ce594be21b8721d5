/*
 * Chooses a language module from a ".lng" file, refreshes it over HTTP when configured, and builds
 * from it the dictionary that translates the program's resource strings. ActiverTraduction drives
 * the start: it picks and attaches the module, installs the translator and registers a check that
 * forces the dictionary to be built. The shared state sits in one structure behind a mutex, with
 * an atomic pointer for fast lookups once the dictionary exists. A lookup follows the calling
 * thread's language preferences and falls back on French. Those preferences also travel with
 * remote calls, and are set and restored around each one.
 */
#include "framework/application/Traduction.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/application/EmpreinteMd5.h"
#include "framework/application/InitialisationPlateforme.h"
#include "framework/core/Chaines.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/EntiteSgml.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/FragmentSgml.h"
#include "framework/core/GestionIcu.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/Registre.h"
#include "framework/core/SystemeHote.h"
#include "framework/core/InfoServiceInvocable.h"
#include "framework/core/Unicode.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TDictionnaireTraductions)
KV_CLASSE_IMPL_CREABLE(TGestionDonneesAnnexesPreferencesLinguistiques, &KvCreerObjet<TGestionDonneesAnnexesPreferencesLinguistiques>)
KV_CLASSE_IMPL(TTransactionBackendServicesPreferencesLinguistiques)
// Read from a partner without ever having made one.
KV_DECLARER_META_INFO(TGestionDonneesAnnexesPreferencesLinguistiques)

namespace
{
// This bit means that no language list is in the stream. Writer and reader both test it, and must
// agree on it, or the reader would take other data for the list.
constexpr std::int32_t OPTION_SANS_LANGUES = 16;

std::string CheminProgramme()
{
  // An unreadable link gives an empty path instead of an exception.
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string LireFichier(const std::string& ANom)
{
  // A file that cannot be opened reads as empty text, so callers can't tell it from an empty file.
  std::ifstream f(ANom, std::ios::binary);
  if (!f) return {};
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

std::string Minuscules(std::string_view A)
{
  // Only A to Z are folded, byte by byte, which leaves the bytes of accented UTF-8 letters intact.
  std::string r(A);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string SansBlancs(std::string_view A)
{
  const auto debut = A.find_first_not_of(" \t\r\n");
  if (debut == std::string_view::npos) return {};
  const auto fin = A.find_last_not_of(" \t\r\n");
  return std::string(A.substr(debut, fin - debut + 1));
}

// The ".lng" file: sections in file order, names as written.
struct TSectionIni
{
  std::string Nom;
  std::vector<std::pair<std::string, std::string>> Valeurs;
  // Keys compare without regard to ASCII case and the first match wins. A missing key and an empty
  // value both give an empty text.
  std::string Valeur(const std::string& ACle) const
  {
    for (const auto& [c, v] : Valeurs)
      if (Minuscules(c) == Minuscules(ACle)) return v;
    return {};
  }
};

std::vector<TSectionIni> LireIniOrdonne(const std::string& ATexte)
{
  std::vector<TSectionIni> r;
  // A UTF-8 byte-order mark is dropped first; otherwise it would stick to the first line and hide
  // a section header there.
  std::istringstream in(ATexte.starts_with("\xEF\xBB\xBF") ? ATexte.substr(3) : ATexte);
  std::string ligne;
  while (std::getline(in, ligne))
  {
    const std::string l = SansBlancs(ligne);
    if (l.empty() || l[0] == ';' || l[0] == '#') continue;
    if (l.front() == '[' && l.back() == ']')
      r.push_back({l.substr(1, l.size() - 2), {}});
    else if (const auto egal = l.find('='); egal != std::string::npos && !r.empty())
      r.back().Valeurs.emplace_back(SansBlancs(l.substr(0, egal)), SansBlancs(l.substr(egal + 1)));
  }
  return r;
}

bool LireEntier(const std::string& ATexte, std::uint32_t& AValeur)
{
  try
  {
    std::size_t n = 0;
    const unsigned long v = std::stoul(ATexte, &n, 10);
    // The whole text must be a number that fits 16 bits: "1036" passes, while "1036x" and "70000"
    // are refused. AValeur keeps its previous content on refusal, which callers use to preserve
    // their 0 or an earlier value.
    if (n != ATexte.size() || v > 0xFFFF) return false;
    AValeur = static_cast<std::uint32_t>(v);
    return true;
  }
  catch (const std::exception&)
  {
    return false;
  }
}

std::string Windows1252VersUtf8(std::string_view A)
{
  static constexpr char16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                       0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::u16string r;
  r.reserve(A.size());
  // Only bytes 0x80 to 0x9F need the table. The others have the same value in Unicode, so 0xE9
  // becomes U+00E9.
  for (unsigned char c : A) r += c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : static_cast<char16_t>(c);
  return Utf16VersUtf8(r);
}

std::string NomLocale(std::uint16_t ALangue)
{
  std::string n = LcidEnNomLocale(ALangue);
  // The locale name takes the underscore form, "fr_FR" for "fr-FR", and the caller later cuts at
  // that underscore to get the language alone.
  std::replace(n.begin(), n.end(), '-', '_');
  return n;
}

// ---------------------------------------------------------------------------

struct TEtatGlobal
{
  // Verrou guards the other fields except DictionnairePret, which is read without it. It is not
  // recursive, so code holding it must not call a function that takes it again.
  std::mutex Verrou;
  std::shared_ptr<const TModuleLangue> Module;
  TypeFabriqueExecuteurHttp FabriqueHttp;
  std::string NomFichierDrc;
  TRef<TDictionnaireTraductions> Dictionnaire;
  // A plain copy of the pointer held by Dictionnaire, which keeps the object alive. It stays null
  // until the dictionary is completely built.
  std::atomic<TDictionnaireTraductions*> DictionnairePret{nullptr};
  std::thread::id ThreadPrincipal;
  bool Active = false;
  bool CreationTentee = false;
  bool CreationEnCours = false;
  TypeDefinitionsLangues DefinitionsLangues;
};
TEtatGlobal& Etat()
{
  // The state is created on first use, so it can be reached from another file's static
  // initialisation whatever the order.
  static TEtatGlobal s_etat;
  return s_etat;
}
}  // namespace

void DefinirFabriqueExecuteurHttpTraduction(TypeFabriqueExecuteurHttp AFabrique)
{
  std::lock_guard v(Etat().Verrou);
  Etat().FabriqueHttp = std::move(AFabrique);
}

std::shared_ptr<const TModuleLangue> ModuleDeRessourcesAttache()
{
  std::lock_guard v(Etat().Verrou);
  return Etat().Module;
}

void AttacherModuleDeRessources(std::shared_ptr<const TModuleLangue> AModule)
{
  std::lock_guard v(Etat().Verrou);
  Etat().Module = std::move(AModule);
}

// ---------------------------------------------------------------------------

std::shared_ptr<const TModuleLangue> TModuleDeRessources::Handle(bool AAppelantProprietaire)
{
  // The file is read on the first request and kept. A failed read stores nothing, so the next call
  // tries again.
  if (!FDernierHandle)
  {
    auto m = std::make_shared<TModuleLangue>();
    if (!TModuleLangue::Lire(FNomFichier, *m)) return nullptr;
    FDernierHandle = std::move(m);
  }
  // An owning caller takes the pointer away and leaves this object empty, so a later call reads
  // the file again; any other caller shares it.
  return AAppelantProprietaire ? std::exchange(FDernierHandle, nullptr) : FDernierHandle;
}

void TModuleDeRessources::AttacherATousLesModules()
{
  // One program module here: the language module becomes its resource module.
  if (auto h = Handle(true)) AttacherModuleDeRessources(std::move(h));
}

bool TModuleDeRessources::MettreAJour(const std::string& APrefixe)
{
  TypeFabriqueExecuteurHttp fabrique;
  {
    // The factory is copied under the lock and called outside it, so the factory may itself use
    // functions that lock the state.
    std::lock_guard v(Etat().Verrou);
    fabrique = Etat().FabriqueHttp;
  }
  if (!fabrique) return false;
  TRef<IExecuteurRequetesHttp> executeur = fabrique();
  if (!executeur) return false;
  // The prefix and the file name are simply joined, so the prefix must carry its own final
  // separator.
  const std::string adresse = APrefixe + std::filesystem::path(FNomFichier).filename().string();
  TypeRequeteHttpSimple requete;
  std::string utilisateur, motDePasse;
  if (!TThreadRequeteHttp::DecomposerUrl(adresse, requete, utilisateur, motDePasse)) return false;
  requete.Methode = "GET";
  // A user name in the address becomes a Basic authorisation header. It is set before the request
  // is copied, so the digest request carries it too.
  if (!utilisateur.empty())
  {
    const std::string id = utilisateur + ":" + motDePasse;
    requete.Entetes = "Authorization: Basic " +
                      EncoderBase64(std::span(reinterpret_cast<const std::uint8_t*>(id.data()), id.size()));
  }
  const std::string chemin = requete.Chemin;
  std::error_code ec;
  // With a local copy present, the server's ".md5" file is asked for first: for "fr.dll" the path
  // ends in "fr.dll.md5". An equal digest, compared without case or surrounding blanks, ends the
  // update with success and no download. Any other answer leads to the full download.
  if (std::filesystem::exists(FNomFichier, ec))
  {
    const std::string local = EmpreinteMd5Hexa(LireFichier(FNomFichier));
    TypeRequeteHttpSimple r = requete;
    r.Chemin = chemin + ".md5";
    TypeReponseHttpSimple reponse;
    executeur->Executer(r, reponse);
    if (reponse.Statut == "200" && Minuscules(SansBlancs(reponse.Corps)) == Minuscules(local)) return true;
  }
  TypeReponseHttpSimple reponse;
  executeur->Executer(requete, reponse);
  if (reponse.Statut != "200") return false;
  // Written aside then renamed: a failure leaves the local module as it was.
  if (!Fichiers::EcrireAtomique(FNomFichier, reponse.Corps)) return false;
  // A module already read comes from the replaced file, so it is dropped and the next Handle reads
  // the new one.
  FDernierHandle = nullptr;
  return true;
}

// ---------------------------------------------------------------------------

TChangementDeLangue::TChangementDeLangue(const std::string& AFichierConfiguration)
{
  const std::string programme = CheminProgramme();
  // Without an explicit file the configuration stands beside the program, under its full name plus
  // ".lng": "/opt/app" gives "/opt/app.lng".
  const std::string configuration = AFichierConfiguration.empty() ? programme + ".lng" : AFichierConfiguration;
  const std::filesystem::path dossier = std::filesystem::path(configuration).parent_path();
  const std::vector<TSectionIni> sections = LireIniOrdonne(LireFichier(configuration));
  std::string valeurMaj;
  const bool sansMaj = TLigneDeCommande::ValeurParam("MettreAJourDll", valeurMaj) && Minuscules(valeurMaj) == "faux";
  // The value "faux" leaves the update path empty, which disables the refresh and also makes the
  // choice below require a module file on disk.
  if (!sansMaj)
    for (const auto& s : sections)
      if (s.Nom == "Configuration") FCheminMiseAJour = s.Valeur("CheminMiseAJour");

  const TSectionIni* choisie = nullptr;
  for (const auto& s : sections)
  {
    if (!s.Nom.starts_with("Module_")) continue;
    const std::string fichier = s.Valeur("Fichier");
    if (fichier.empty()) continue;
    std::error_code ec;
    // The first usable "Module_" section in file order wins. With an update path the file need not
    // exist yet, since the refresh can bring it.
    if (!FCheminMiseAJour.empty() || std::filesystem::is_regular_file(dossier / fichier, ec))
    {
      choisie = &s;
      FNomFichierDll = (dossier / fichier).string();
      break;
    }
  }
  if (!choisie) throw Exception(Traduction_RS_ModuleIntrouvable);

  std::uint32_t langue = 0;
  std::string texte;
  // The language comes from the command line, else from the registry value named after the
  // program's path, else from the section's default. A command-line value of 0 is accepted as a
  // number, so it skips the other sources and leaves the process preferences untouched.
  if (!(TLigneDeCommande::ValeurParam("Locale", texte) && LireEntier(texte, langue)))
  {
    TValeursRegistre valeurs;
    if (TRegistreXml::LireCle("Software\\Kovalin\\Locales", valeurs))
      for (const auto& [nom, valeur] : valeurs)
        if (nom == programme && LireEntier(valeur, langue)) break;
    if (langue == 0) LireEntier(choisie->Valeur("LangueParDefaut"), langue);
  }
  FLangue = static_cast<std::uint16_t>(langue);
  if (FLangue != 0) DefinirPreferencesProcessus({FLangue});

  std::vector<std::uint16_t> offertes;
  // Each element closed by its separator; the last one may be written without it.
  std::string listeLangues = choisie->Valeur("Langues");
  if (!listeLangues.empty() && listeLangues.back() != ',') listeLangues += ',';
  for (const std::string& t : SeparerAvecEchappement(listeLangues, ',', '\\'))
  {
    std::uint32_t l = 0;
    if (LireEntier(SansBlancs(t), l)) offertes.push_back(static_cast<std::uint16_t>(l));
  }
  // The list of offered languages serves only the descriptions built below; the module and the
  // language are already chosen, so an empty list is no error.
  if (offertes.empty()) return;
  TGestionIcu icu(true);
  for (std::uint16_t l : offertes)
  {
    TypeDefinitionLangue d;
    d.IdLangue = l;
    d.IdLangueNeutre = LangueNeutre(l);
    // The count includes the language itself, so 1 means that no other offered language shares its
    // neutral one. It is then described by language alone, "fr" cut from "fr_FR"; otherwise the
    // full locale is used to tell the variants apart.
    d.SeuleLangueDeCetteLangueNeutre =
        std::count_if(offertes.begin(), offertes.end(), [&](std::uint16_t o) { return LangueNeutre(o) == d.IdLangueNeutre; }) == 1;
    const std::string locale = NomLocale(l);
    d.Description = icu.NomNatifLocale(d.SeuleLangueDeCetteLangueNeutre ? locale.substr(0, locale.find('_')) : locale,
                                       !d.SeuleLangueDeCetteLangueNeutre);
    d.Actif = l == FLangue;
    FDefinitionsLangues.push_back(std::move(d));
  }
}

bool TChangementDeLangue::ChargerModuleDeRessources()
{
  TModuleDeRessources module(FNomFichierDll);
  if (!FCheminMiseAJour.empty())
  {
    try
    {
      module.MettreAJour(FCheminMiseAJour);
    }
    catch (...)
    {
      // A failed refresh keeps the local module.
      SignalerExceptionCouranteJournalSysteme("Échec de la mise à jour du module de ressources");
    }
  }
  std::string valeurMaj;
  const bool sansVerification = TLigneDeCommande::ValeurParam("MettreAJourDll", valeurMaj) && Minuscules(valeurMaj) == "faux";
  if (!sansVerification && FCheminMiseAJour.empty())
  {
    TypeVersion version;
    try
    {
      version = VersionFichier(FNomFichierDll);
    }
    catch (const Exception&)
    {
      version = {};
    }
    if (!(version == TypeVersion{1, 0, 0, 0}) && !(version == VersionModule())) return false;
  }
  // This reads the module and keeps it, so the attachment below hands over the same object without
  // reading the file twice.
  if (!module.Handle(false)) return false;
  module.AttacherATousLesModules();
  return true;
}

// ---------------------------------------------------------------------------

bool TChaineMultilingue::GetTraductionDeLangue(std::size_t AIndiceLangue, std::string& AValeur) const
{
  // An index beyond the table and a language without a translation both answer false and leave
  // AValeur alone.
  if (AIndiceLangue >= FDefinies.size() || !FDefinies[AIndiceLangue]) return false;
  AValeur = FTraductions[AIndiceLangue];
  return true;
}

void TChaineMultilingue::SetTraductionDeLangue(std::size_t AIndiceLangue, std::string AValeur)
{
  FTraductions[AIndiceLangue] = std::move(AValeur);
  // The mark separates an empty translation from a missing one: an empty text that was set still
  // ends the search in GetTraduction.
  FDefinies[AIndiceLangue] = true;
}

std::string TChaineMultilingue::GetTraduction(const std::vector<std::size_t>& AIndicesLangues, bool AAjouterPrefixe) const
{
  std::string t;
  // The indices come in order of preference and the first defined translation wins. With none, the
  // text stays empty, but a requested prefix is still added.
  for (std::size_t i : AIndicesLangues)
    if (GetTraductionDeLangue(i, t)) break;
  return AAjouterPrefixe ? FPrefixe + t : t;
}

void TChaineMultilingue::PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation, std::size_t AIndiceLangue,
                                                  std::uint16_t AIdLangue)
{
  if (!FDefinies[AIndiceLangue]) return;
  // Each customisation starts from the saved original, so a second call replaces the first one's
  // result instead of building on it. The original is saved on the first call only.
  if (FPersonnalisees[AIndiceLangue])
    FTraductions[AIndiceLangue] = FTraductionsInit[AIndiceLangue];
  else
  {
    FTraductionsInit[AIndiceLangue] = FTraductions[AIndiceLangue];
    FPersonnalisees[AIndiceLangue] = true;
  }
  APersonnalisation->PersonnaliserTraduction(FTraductions[AIndiceLangue], AIdLangue);
}

// ---------------------------------------------------------------------------

TDictionnaireTraductions::TDictionnaireTraductions(std::shared_ptr<const TModuleLangue> AModule,
                                                   const std::vector<const TResourceString*>& AChaines,
                                                   const std::string& ANomFichierDrcACharger, bool AAjouterPrefixe)
    : TObjetInterfacable(true), FAjouterPrefixe(AAjouterPrefixe)
{
  if (!AModule) throw Exception(Traduction_RS_InstallationIncorrecte);
  // The language list must be complete before any entry is created, because Prendre sizes each
  // entry by the number of languages at that moment.
  for (const auto& [langue, texte] : AModule->Chaines)
    if (std::find(FLangues.begin(), FLangues.end(), langue) == FLangues.end()) FLangues.push_back(langue);
  auto francais = std::find(FLangues.begin(), FLangues.end(), LANGUE_FRANCAIS_NEUTRE);
  if (francais == FLangues.end())
  {
    FLangues.push_back(LANGUE_FRANCAIS_NEUTRE);
    FLangueDevAjoutee = true;
    // Adding to the vector may move its elements and invalidate the iterator, so it is taken again
    // before the index is computed from it.
    francais = FLangues.end() - 1;
  }
  FIndiceLangueParDefaut = static_cast<std::size_t>(francais - FLangues.begin());
  for (const auto& [langue, texte] : AModule->Chaines)
    LireChaines(static_cast<std::size_t>(std::find(FLangues.begin(), FLangues.end(), langue) - FLangues.begin()), texte);
  if (!ANomFichierDrcACharger.empty()) LireCarte(LireFichier(ANomFichierDrcACharger), 0);
  // The program's own map: its resource strings, identified by their place in the list.
  std::uint32_t id = 0;
  // The program's strings are filed under module 1 with numbers from 1, while those of the map
  // file use module 0. The numbers therefore follow the order of the list.
  for (const TResourceString* r : AChaines)
  {
    const std::string texte = r->Texte;
    Referencer(r->Cle, 1, ++id, &texte);
  }
}

TDictionnaireTraductions::~TDictionnaireTraductions() = default;

TChaineMultilingue& TDictionnaireTraductions::Prendre(const std::string& ACle)
{
  // The key is stored in lower case, so "Titre" and "TITRE" share one entry. Each entry is
  // allocated on its own, which keeps its address valid for the index by module and number as the
  // dictionary grows.
  auto& p = FDictParCle[Minuscules(ACle)];
  if (!p) p = std::make_unique<TChaineMultilingue>(FLangues.size());
  return *p;
}

// Scans the text for attributes instead of parsing it as a tree. An entry written numero="12"
// cle="A">Bonjour</chaine> gives the key "A", the prefix "12 " and the text "Bonjour". A truncated
// entry ends the reading, and the entries before it are kept.
void TDictionnaireTraductions::LireChaines(std::size_t AIndiceLangue, const std::string& ATexte)
{
  TEntitesXml entites;
  std::size_t p = 0;
  for (;;)
  {
    const std::size_t cle = ATexte.find("cle=\"", p);
    if (cle == std::string::npos) break;
    // The entry's number, when one stands before its key.
    std::string prefixe;
    const std::size_t numero = ATexte.find("numero=\"", p);
    if (numero != std::string::npos && numero < cle)
    {
      const std::size_t fin = ATexte.find('"', numero + 8);
      if (fin != std::string::npos && fin < cle) prefixe = ATexte.substr(numero + 8, fin - numero - 8) + " ";
    }
    const std::size_t finCle = ATexte.find('"', cle + 5);
    if (finCle == std::string::npos) break;
    const std::string nomCle = DecoderEntitesSgml(std::string_view(ATexte).substr(cle + 5, finCle - cle - 5), entites, false);
    std::string texte;
    // A tag closed right after its key is a translation that is defined and empty, so it hides the
    // fallback languages.
    if (ATexte.compare(finCle + 1, 2, "/>") == 0)
      p = finCle + 3;
    else
    {
      const std::size_t debut = ATexte.find('>', finCle);
      const std::size_t fin = debut == std::string::npos ? std::string::npos : ATexte.find("</chaine>", debut);
      if (fin == std::string::npos) break;
      // Line ends are normalised before entities are decoded, so one written as an entity is not
      // touched by that step. Trimming comes last and also removes blanks produced by entities at
      // either end.
      texte = SansBlancs(DecoderEntitesSgml(NormaliserFinsDeLigne(std::string_view(ATexte).substr(debut + 1, fin - debut - 1)),
                                            entites, false));
      p = fin + 9;
    }
    TChaineMultilingue& c = Prendre(nomCle);
    // Keys containing "_RS_SP_" get no number prefix, even when their entry has one.
    if (nomCle.find("_RS_SP_") == std::string::npos) c.SetPrefixe(prefixe);
    c.SetTraductionDeLangue(AIndiceLangue, std::move(texte));
  }
}

void TDictionnaireTraductions::Referencer(const std::string& ACle, std::uintptr_t AModule, std::uint32_t AId,
                                          const std::string* ATexteFrancais)
{
  TChaineMultilingue& c = Prendre(ACle);
  // An entry may be referenced once across the map file and the program's list. A second reference
  // throws, which stops the construction of the dictionary.
  if (!c.Referencer()) throw Exception(Traduction_RS_CleEnDoublon_S, {ACle});
  // The module fills the upper 32 bits and the number the lower ones: module 1 and number 5 give
  // 0x100000005. TraductionRessource must compose the key in the same way.
  if (!FDictParModuleEtIdRessource.emplace(static_cast<std::uint64_t>(AModule) << 32 | AId, &c).second)
    throw Exception(Traduction_RS_CleEnDoublon_S, {ACle});
  std::string existant;
  // The built-in French text only fills a gap; a French translation read from the module keeps
  // priority.
  if (ATexteFrancais && !c.GetTraductionDeLangue(FIndiceLangueParDefaut, existant))
    c.SetTraductionDeLangue(FIndiceLangueParDefaut, *ATexteFrancais);
}

namespace
{
// The text of KEY in the map's string table: TAB KEY "," TAB L"…" with backslash escapes.
bool TexteDeCarte(const std::string& ACarte, const std::string& ACle, std::string& ATexte)
{
  const std::size_t p = ACarte.find("\t" + ACle + ",\tL\"");
  if (p == std::string::npos) return false;
  std::string r;
  // The offset skips the tab, the key and the four characters of comma, tab, L and quote, so
  // reading starts at the first character of the text.
  for (std::size_t i = p + ACle.size() + 5; i < ACarte.size(); ++i)
  {
    const char c = ACarte[i];
    if (c == '"') break;
    if (c != '\\' || i + 1 >= ACarte.size())
    {
      r += c;
      continue;
    }
    const char e = ACarte[++i];
    if (e == 'r')
      r += '\r';
    else if (e == 'n')
      r += '\n';
    else if (e == 't')
      r += '\t';
    else if (e == 'x' && i + 4 < ACarte.size())
    {
      // An \x escape takes exactly four hexadecimal digits as one UTF-16 unit: \x00e9 gives "é" in
      // UTF-8.
      r += Utf16VersUtf8(std::u16string(1, static_cast<char16_t>(std::stoul(ACarte.substr(i + 1, 4), nullptr, 16))));
      i += 4;
    }
    else
      r += e;
  }
  ATexte = SansBlancs(NormaliserFinsDeLigne(r));
  return true;
}
}  // namespace

void TDictionnaireTraductions::LireCarte(const std::string& ATexte, std::uintptr_t AModule)
{
  // Windows-1252 unless it starts with a byte-order mark.
  std::string carte = ATexte.starts_with("\xEF\xBB\xBF") ? ATexte.substr(3) : Windows1252VersUtf8(ATexte);
  std::istringstream in(carte);
  std::string ligne;
  while (std::getline(in, ligne))
  {
    if (!ligne.starts_with("#define ")) continue;
    std::istringstream l(ligne.substr(8));
    std::string cle;
    std::uint32_t id = 0;
    // Lines without both a name and a number, such as a bare guard definition, are passed over.
    if (!(l >> cle >> id)) continue;
    std::string texte;
    const bool aTexte = TexteDeCarte(carte, cle, texte);
    // A key without text in the table is still referenced by its number, and its translations then
    // come from the module alone.
    Referencer(cle, AModule, id, aTexte ? &texte : nullptr);
  }
}

// Gives the languages to try, in the thread's order of preference, without duplicates and with
// French last if it was not preferred. It takes no lock, so its callers hold FSectionCritique.
std::vector<std::size_t> TDictionnaireTraductions::IndicesEvalues() const
{
  // French is in the list from construction on, so a single language is necessarily French and the
  // preferences need not be read.
  if (FLangues.size() == 1) return {0};
  std::vector<std::size_t> r;
  for (std::uint16_t l : PreferencesLinguistiquesThread())
  {
    auto it = std::find(FLangues.begin(), FLangues.end(), l);
    const std::size_t i = static_cast<std::size_t>(it - FLangues.begin());
    if (it != FLangues.end() && std::find(r.begin(), r.end(), i) == r.end()) r.push_back(i);
  }
  if (std::find(r.begin(), r.end(), FIndiceLangueParDefaut) == r.end()) r.push_back(FIndiceLangueParDefaut);
  return r;
}

TListeLangues TDictionnaireTraductions::GetLangues()
{
  std::lock_guard v(FSectionCritique);
  return FLangues;
}

TListeLangues TDictionnaireTraductions::GetLanguesEvaluees()
{
  std::lock_guard v(FSectionCritique);
  TListeLangues r;
  std::vector<std::size_t> indices = IndicesEvalues();
  // The French one closes the list only when nothing else was found.
  if (indices.size() > 1 && indices.back() == FIndiceLangueParDefaut &&
      std::count(indices.begin(), indices.end() - 1, FIndiceLangueParDefaut) == 0)
  {
    bool prefere = false;
    for (std::uint16_t l : PreferencesLinguistiquesThread()) prefere = prefere || l == LANGUE_FRANCAIS_NEUTRE;
    if (!prefere) indices.pop_back();
  }
  for (std::size_t i : indices) r.push_back(FLangues[i]);
  return r;
}

bool TDictionnaireTraductions::TrouverTraduction(const std::string& ACle, std::string& ATexte)
{
  std::lock_guard v(FSectionCritique);
  auto it = FDictParCle.find(Minuscules(ACle));
  if (it == FDictParCle.end()) return false;
  // The number prefix is left out when French is the only language, even if the command line asks
  // for it.
  const bool plusieurs = FLangues.size() > 1;
  ATexte = it->second->GetTraduction(IndicesEvalues(), FAjouterPrefixe && plusieurs);
  return true;
}

std::string TDictionnaireTraductions::TraductionCle(const std::string& ACle)
{
  std::string t;
  if (TrouverTraduction(ACle, t)) return t;
  std::lock_guard v(FSectionCritique);
  // An unknown key is recorded with no translation, so later lookups find it and customisations
  // pass over it. The lock was released after the search, but Prendre returns the existing entry
  // if another thread has added it meanwhile.
  Prendre(ACle);
  return {};
}

std::string TDictionnaireTraductions::TraductionRessource(std::uintptr_t AModule, std::uint32_t AIdRessource)
{
  std::lock_guard v(FSectionCritique);
  auto it = FDictParModuleEtIdRessource.find(static_cast<std::uint64_t>(AModule) << 32 | AIdRessource);
  if (it == FDictParModuleEtIdRessource.end()) return {};
  return it->second->GetTraduction(IndicesEvalues(), FAjouterPrefixe && FLangues.size() > 1);
}

void TDictionnaireTraductions::PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation, std::uint16_t AIdLangue)
{
  std::lock_guard v(FSectionCritique);
  auto appliquer = [&](std::uint16_t ALangue) {
    auto it = std::find(FLangues.begin(), FLangues.end(), ALangue);
    if (it == FLangues.end()) return false;
    const std::size_t i = static_cast<std::size_t>(it - FLangues.begin());
    for (auto& [cle, c] : FDictParCle) c->PersonnaliserTraductions(APersonnalisation, i, ALangue);
    return true;
  };
  // The exact language is customised first, then its neutral one when it differs. A language
  // absent from the dictionary is skipped without error.
  appliquer(AIdLangue);
  if (LangueNeutre(AIdLangue) != AIdLangue) appliquer(LangueNeutre(AIdLangue));
}

bool TDictionnaireTraductions::EstCharge()
{
  std::lock_guard v(FSectionCritique);
  // Both indexes must have content: translations alone, with no resource attached to a number, do
  // not count as loaded.
  return !FDictParCle.empty() && !FDictParModuleEtIdRessource.empty();
}

// ---------------------------------------------------------------------------

TRef<IDictionnaireTraductions> TSingletonDictionnaireTraductions::GetDictionnaire()
{
  TEtatGlobal& e = Etat();
  // This acquire load pairs with the release store made after construction, so a thread that sees
  // the pointer also sees the finished dictionary and needs no lock.
  if (TDictionnaireTraductions* d = e.DictionnairePret.load(std::memory_order_acquire)) return TRef<IDictionnaireTraductions>(d);
  std::unique_lock v(e.Verrou);
  if (e.Dictionnaire) return TRef<IDictionnaireTraductions>(e.Dictionnaire.get());
  // Only the thread that activated translation may build, and only once. Others get null until the
  // pointer is published, and a failed attempt is not repeated until Liberer resets the state.
  if (!e.Active || std::this_thread::get_id() != e.ThreadPrincipal || e.CreationTentee || e.CreationEnCours) return nullptr;
  e.CreationEnCours = true;
  e.CreationTentee = true;
  auto module = e.Module;
  const std::string drc = e.NomFichierDrc;
  // The lock is released during construction because that work may request a translated string,
  // which comes back here. Such a request finds CreationEnCours set and gets null instead of
  // blocking on the lock.
  v.unlock();
  TRef<TDictionnaireTraductions> d;
  try
  {
    bool prefixe = false;
    for (std::int32_t i = 1; i <= TLigneDeCommande::ParamCount(); ++i)
      prefixe = prefixe || TLigneDeCommande::ParamStr(i).find("-NumerosClesTraduction") != std::string::npos;
    d = NouveauRef<TDictionnaireTraductions>(module, ResourceStringsRecensees(), drc, prefixe);
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("Échec de la création du dictionnaire des traductions");
  }
  v.lock();
  e.CreationEnCours = false;
  e.Dictionnaire = d;
  // After a failed construction this publishes null again, so later callers still take the locked
  // path and get null there.
  e.DictionnairePret.store(d.get(), std::memory_order_release);
  return TRef<IDictionnaireTraductions>(d.get());
}

void TSingletonDictionnaireTraductions::SetNomFichierDrcACharger(const std::string& ANom)
{
  std::lock_guard v(Etat().Verrou);
  Etat().NomFichierDrc = ANom;
}

void TSingletonDictionnaireTraductions::Liberer()
{
  // The translator is withdrawn before the dictionary is dropped. Lookups use a plain pointer
  // without a reference, so none may still be running in another thread at this point.
  DefinirTraducteurRessources(nullptr);
  std::lock_guard v(Etat().Verrou);
  TEtatGlobal& e = Etat();
  e.DictionnairePret.store(nullptr, std::memory_order_release);
  e.Dictionnaire = nullptr;
  e.Active = false;
  e.CreationTentee = false;
  e.Module = nullptr;
}

bool TraduireResourceString(const TResourceString& ARessource, std::string& ATexte)
{
  // Once built the dictionary lives until the program stops: no reference per lookup.
  TDictionnaireTraductions* d = Etat().DictionnairePret.load(std::memory_order_acquire);
  if (!d)
  {
    // The reference returned here is dropped at once; the shared state holds its own, which keeps
    // the pointer loaded next valid.
    if (!TSingletonDictionnaireTraductions::GetDictionnaire()) return false;
    d = Etat().DictionnairePret.load(std::memory_order_acquire);
  }
  return d && d->TrouverTraduction(ARessource.Cle, ATexte);
}

namespace
{
void VerifierTraduction()
{
  TRef<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire();
  // A missing module leads here: the dictionary's constructor refuses it, GetDictionnaire logs the
  // failure and returns null, and this check turns that into an exception.
  if (!d || !d->EstCharge()) throw Exception(Traduction_RS_InstallationIncorrecte);
}
}  // namespace

TypeDefinitionsLangues GetDefinitionsLangues()
{
  std::lock_guard v(Etat().Verrou);
  return Etat().DefinitionsLangues;
}

// The first argument is ignored. The language is written as decimal text, the form that LireEntier
// accepts, and a registry error gives false.
bool EcrireValeurLocales(bool, const std::string& ANom, std::uint16_t AValeur)
{
  TRegistre registre;
  registre.EcrireUserClef("\\Software\\Kovalin\\Locales", ANom, std::to_string(AValeur));
  return !registre.WasError();
}

void ActiverTraduction(const std::string& AFichierConfiguration)
{
  {
    std::lock_guard v(Etat().Verrou);
    TEtatGlobal& e = Etat();
    // The calling thread becomes the only one allowed to build the dictionary, so this must be
    // called from the main thread.
    e.ThreadPrincipal = std::this_thread::get_id();
    e.Active = true;
  }
  // The module is attached before any resource string is read; without it the
  // dictionary is never built and the application's build stops.
  try
  {
    TChangementDeLangue changement(AFichierConfiguration);
    {
      // The definitions are published before the module is loaded, so the language choices remain
      // available if that loading fails.
      std::lock_guard v(Etat().Verrou);
      Etat().DefinitionsLangues = changement.DefinitionsLangues();
    }
    changement.ChargerModuleDeRessources();
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("Module de ressources non chargé");
  }
  DefinirTraducteurRessources(&TraduireResourceString);
  // The check is registered even after a logged failure, so a missing module is reported when the
  // initialisation routines run.
  AjouterRoutineInitialisation(&VerifierTraduction, true);
}

// ---------------------------------------------------------------------------

void TGestionDonneesAnnexesPreferencesLinguistiques::EcrireDonneesAnnexes(IFormatter* AFormateur, std::int32_t AOptions)
{
  if (AOptions & OPTION_SANS_LANGUES) return;
  const TListeLangues langues = PreferencesLinguistiquesThread();
  // The stream holds a count followed by one word per language, in order of preference;
  // LireDonneesAnnexes reads the same layout.
  AFormateur->WriteLongint(static_cast<std::int32_t>(langues.size()));
  for (std::uint16_t l : langues) AFormateur->WriteWord(l);
}

TRef<ITransactionBackendServices> TGestionDonneesAnnexesPreferencesLinguistiques::LireDonneesAnnexes(IFormatter* AFormateur,
                                                                                                      const TContexteAppel& AAppel)
{
  if (AAppel.Autorisations & OPTION_SANS_LANGUES) return nullptr;
  const std::int32_t n = LireCompteVerifie(AFormateur, 2);
  TListeLangues langues;
  for (std::int32_t i = 0; i < n; ++i) langues.push_back(AFormateur->ReadWord());
  return NouveauRef<TTransactionBackendServicesPreferencesLinguistiques>(std::move(langues));
}

std::int32_t TTransactionBackendServicesPreferencesLinguistiques::Debut(IJournalInvocationsServices*)
{
  // The thread's own preferences are saved before they are replaced, so that Fin can put them back
  // after the call.
  FSauvegarde = PreferencesThread();
  FCommence = true;
  DefinirPreferencesThread(FLangues);
  return 1;
}

void TTransactionBackendServicesPreferencesLinguistiques::Fin(bool)
{
  // The exchange makes a second Fin, or one without Debut, do nothing. Preferences belong to a
  // thread, so Fin must run on the thread that ran Debut.
  if (std::exchange(FCommence, false)) DefinirPreferencesThread(FSauvegarde);
}

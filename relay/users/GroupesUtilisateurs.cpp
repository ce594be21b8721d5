// Holds the group table, the codecs that read each stored layout of a group, and the treatments
// that update groups of older bases. Instancier lists the layouts and, depending on version,
// product and country, attaches a post-read action and registers a converter. Each codec fills a
// group from its row, deduces what its layout lacks, then ends with Terminer, which converts
// rights and arms the action. The converter later renames groups through the table and asks the
// main server for two accounts without waiting for the answers. PCRE2 requires the code unit width
// to be defined before its header is included; 8 suits the UTF-8 strings used here.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "relay/users/GroupesUtilisateurs.h"

#include <pcre2.h>

#include <tuple>

#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"
#include "framework/peers/AppelSansAttente.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_ServicesBaseUtilisateurs.h"
#include "relay/users/ServeursDonnees.h"
#include "relay/users/Utilisateurs.h"

KV_CLASSE_IMPL(TActionModificationOrigineCreationGroupeAdministration)
KV_CLASSE_IMPL(TConvertisseurGroupeUtilisateurAvant6_0_0_0)

// --- Tables

TXiGroupeUtilisateurs_Base::TXiGroupeUtilisateurs_Base()
    : FIndexNom(&CreerIndex(true, {"Nom"}, 0)), FIndexAutorisations(&CreerIndex(false, {"Autorisations", "Nom"}, 1))
{
  // This index is built by hand because whether a row enters it depends on the row. The lambda
  // goes through the virtual ModeIndexOrigineCreation, which is pure in this class, so it must not
  // run before the derived table is constructed.
  auto c = TComparateurChamps::CreerDepuisChamps({"OrigineCreation"}, 0, GetInfosChamps());
  TProcModeIndex_ mode = [this](const void* A) { return ModeIndexOrigineCreation(*static_cast<const TypeGroupeUtilisateurs*>(A)); };
  FIndexOrigine = &static_cast<TIndexComparaison<TypeGroupeUtilisateurs>&>(TIndexComparaison_::Installer(
      new TIndexComparaison<TypeGroupeUtilisateurs>(*this, {}, std::move(c), std::move(mode))));
}

TypeGroupeUtilisateurs TXiGroupeUtilisateurs_Base::GroupeUtilisateurs(std::uint32_t ANumero) const
{
  TypeGroupeUtilisateurs g;
  if (!Lire(ANumero, g)) throw EExceptionArticleInexistant(this, ANumero);
  return g;
}

std::uint32_t TXiGroupeUtilisateurs_Base::NumeroDepuisOrigineCreation(TypeOrigineCreationGroupeUtilisateur AOrigine)
{
  TypeGroupeUtilisateurs cle;
  cle.OrigineCreation = AOrigine;
  // The key carries only the origin. Asking the mode first avoids searching for an origin whose
  // rows the index does not hold.
  if (ModeIndexOrigineCreation(cle) != modeUnique) return 0;
  return FIndexOrigine->PremierNumeroPourCle(cle, 0);
}

std::vector<std::uint32_t> TXiGroupeUtilisateurs_Base::ListeNumerosParAutorisation(TypeGenreAutorisation AAutorisation)
{
  // Only the level is filled in. The index sorts on Autorisations and then Nom, so the groups of
  // one level lie together, already in name order.
  TypeGroupeUtilisateurs cle;
  cle.Autorisations = AAutorisation;
  return FIndexAutorisations->NumerosPourCle(cle, 1);
}

TXiGroupeUtilisateurs::TXiGroupeUtilisateurs(std::uint8_t AOptionsGroupes) : FOptionsGroupes(AOptionsGroupes) {}

TypeModeIndexation TXiGroupeUtilisateurs::ModeIndexOrigineCreation(const TypeGroupeUtilisateurs& AGroupe) const
{
  // Many groups can be made by users and would collide on one key, so they stay out of the index;
  // two groups of origin OCGU_CPE, by contrast, cannot coexist.
  return AGroupe.OrigineCreation == OCGU_Utilisateur ? modeNonIndexe : modeUnique;
}

bool TXiGroupeUtilisateurs::AutoriseNumero1(std::uint32_t ANumero)
{
  return TXiGroupeUtilisateurs_Base::AutoriseNumero1(ANumero) && !FNumerosProteges.contains(ANumero);
}

bool TXiGroupeUtilisateurs::AutoriseNumero2(std::uint32_t ANumero)
{
  return TXiGroupeUtilisateurs_Base::AutoriseNumero2(ANumero) && !FNumerosProteges.contains(ANumero);
}

void TXiGroupeUtilisateurs::Defaut(TypeGroupeUtilisateurs& AContenu)
{
  ViderContenu(AContenu);
  // The level has to be set explicitly: GA_Admin is the first value of the enumeration and the
  // default of the structure, so a new group would otherwise start as an administrators' group.
  AContenu.Autorisations = GA_Modif;
  AContenu.DeconnexionAuto = false;
  AContenu.DelaiDeconnexion = 7200;
  AContenu.Synchronise = true;
  AContenu.OrigineCreation = OCGU_Utilisateur;
}

// --- Origins

namespace
{
struct TNomOrigine
{
  TypeOrigineCreationGroupeUtilisateur Origine;
  const char* Francais;
  const char* Italien;
};

// These names are matched against groups already stored in files, so they must keep the old
// spelling even if the program now shows another one.
constexpr TNomOrigine cNomsOrigines[] = {
    {OCGU_CPE, "CPE", "Segreteria"},
    {OCGU_Surveillant, "Surveillants", "Personale ATA"},
    {OCGU_Conseiller, "Conseillers d'orientation", "Orientatori"},
    {OCGU_Encadrement, "Encadrement social", "Sostegno"},
    {OCGU_Infirmerie, "Infirmier(e)", "Infermiere"},
    {OCGU_ConseildeClasse, "Conseil de classe", "Consiglio di classe"},
    {OCGU_Medecin, "Médecins", "Medici"},
};

// Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97); other bytes must be identical. Thus
// "MéDECINS" equals "Médecins", but "MÉDECINS" does not, since the accented capital has different
// bytes. Sizes are compared in bytes first, which also keeps the loop within both strings.
bool EgauxSansCasseAscii(const std::string& A, const char* B)
{
  const std::string b(B);
  if (A.size() != b.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
  {
    unsigned char x = static_cast<unsigned char>(A[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}
}  // namespace

// AGroupe must already hold its Nom and Autorisations, which is why the codecs call CopierCommun
// first. With PKV_MIRELTO in France, a GA_Modif group named "surveillants" gives OCGU_Surveillant;
// the same name at GA_Consult gives OCGU_Utilisateur. A GA_Admin group gives OCGU_Admin whatever
// its name, product or country.
TypeOrigineCreationGroupeUtilisateur OrigineCreationDepuisNom(TypeProduitKovalin AProduit, TypePaysDistribution APays,
                                                              const TypeGroupeUtilisateurs& AGroupe)
{
  const TypeOrigineCreationGroupeUtilisateur r = AGroupe.Autorisations == GA_Admin ? OCGU_Admin : OCGU_Utilisateur;
  if (AProduit != PKV_MIRELTO || AGroupe.Autorisations != GA_Modif) return r;
  if (APays != FRANCE && APays != ITALIE) return r;
  for (const TNomOrigine& n : cNomsOrigines)
    if (EgauxSansCasseAscii(AGroupe.Nom, APays == FRANCE ? n.Francais : n.Italien)) return n.Origine;
  return r;
}

// Reads the row back from the table and writes only when the origin really is OCGU_Admin, so it
// can run after any group. The level stays GA_Admin; only the origin changes, and with it the row
// leaves the origin index.
TRef<IResultat> TActionModificationOrigineCreationGroupeAdministration::Executer(std::uint32_t ANumeroArticle)
{
  TypeGroupeUtilisateurs g = FXiGroupeUtilisateur->GroupeUtilisateurs(ANumeroArticle);
  if (g.OrigineCreation == OCGU_Admin)
  {
    g.OrigineCreation = OCGU_Utilisateur;
    FXiGroupeUtilisateur->ModifierArticle(ANumeroArticle, g);
  }
  return {};
}

// --- Codecs

std::optional<TInfosLectureGroupes> TLectureGroupesUtilisateurs::InfosLecture(TNetBase* b) const
{
  // Values given through DefinirInfosLecture win over those of the base, even when a base is
  // present.
  if (FInfos) return FInfos;
  if (!b) return std::nullopt;
  TInfosLectureGroupes i;
  i.ProduitEcrivain = b->ProduitEcrivain();
  i.VersionFichier = b->VersionFichier();
  i.VersionCourante = b->VersionProgramme();
  // Without a personnalisation the program's product stays PKV_NONASSIGNE, so
  // OrigineCreationDepuisNom matches no group name and decides on the level alone.
  if (IPersonnalisationApplicationNetBase* p = b->Personnalisation())
  {
    i.ProduitProgramme = p->Produit();
    i.PaysProgramme = p->PaysDistribution();
  }
  return i;
}

// Must come last in a read conversion, because the rights converter receives the whole group and
// the branch below depends on its level.
void TLectureGroupesUtilisateurs::TerminerLecture(TypeGroupeUtilisateurs& AGroupe, TNetBase* ANetBase)
{
  // The flag has no place in the stored rows, so each group read gets it here.
  AGroupe.Synchronise = true;
  const std::optional<TInfosLectureGroupes> infos = InfosLecture(ANetBase);
  if (infos && FConvertisseurDroits)
  {
    // Administrators' groups are treated whatever the file's version; the others only when the
    // file is older than the program. A GA_Modif group from a 4.0.0 file read by an 8.0.0 program
    // is converted, while one from an 8.0.0 file is left alone.
    if (AGroupe.Autorisations != GA_Admin)
    {
      if (infos->VersionFichier < infos->VersionCourante) FConvertisseurDroits->ConvertirDroits(AGroupe, infos->VersionFichier);
    }
    else
      FConvertisseurDroits->TraiterGroupeAdministrateur(AGroupe);
  }
  // FAction is null unless Instancier attached the action. It is armed for groups of every level,
  // since Executer itself checks the origin.
  if (FAction) FAction->Activer();
}

namespace
{
// Ordinal 2 gives GA_ModifRestreinte and ordinal 7 gives GA_Consult. The test relies on GA_Consult
// being the last enumerator: a level added after it would be read as GA_Consult until the bound is
// moved.
TypeGenreAutorisation Autorisation(std::uint32_t AOrdinal)
{
  // An ordinal this program does not know gives the lowest level rather than a value out of range.
  return AOrdinal <= GA_Consult ? static_cast<TypeGenreAutorisation>(AOrdinal) : GA_Consult;
}

bool EstProduitORBOuDL(TypeProduitKovalin AProduit) { return AProduit == PKV_ORB || AProduit == PKV_DL; }

// Works for any layout that has these five field names. It has to run before the origin and the
// old rights are worked out, as both look at the level set here.
template <class TNet>
void CopierCommun(const TNet& N, TypeGroupeUtilisateurs& A)
{
  A.Ident = N.Ident;
  A.Nom = N.Nom;
  A.Autorisations = Autorisation(N.Autorisations);
  A.DeconnexionAuto = N.DeconnexionAuto;
  A.DelaiDeconnexion = N.DelaiDeconnexion;
}

// The rights of the layouts older than 3.0.2: one array, for the writer product's client.
template <class TNet>
void DroitsAnciens(const TNet& N, TypeGroupeUtilisateurs& A, TypeProduitKovalin AEcrivain)
{
  // Administrators may connect with both clients, and their stored rights array is not copied.
  if (A.Autorisations == GA_Admin)
  {
    A.ConnexionAutorisee = {true, true};
    return;
  }
  // The single array belongs to the client of the product that wrote the file: PKV_ORB or PKV_DL
  // fills the GCM_ORB entry, any other writer the GCM_VIESCOLAIRE one. The other client's entries
  // are not touched.
  const TypeGenreClientMetier client = EstProduitORBOuDL(AEcrivain) ? GCM_ORB : GCM_VIESCOLAIRE;
  A.Droits[client] = N.Droits;
  A.ConnexionAutorisee[client] = true;
}
}  // namespace

TRef<IResultat> TNetGroupeUtilisateurs::LireArticleNet(const TypeNetGroupeUtilisateurs& N, TypeGroupeUtilisateurs& A, std::int32_t)
{
  CopierCommun(N, A);
  A.ConnexionAutorisee = N.ConnexionAutorisee;
  // The order must follow TypeGenreClientMetier, because the array is indexed by it: GCM_ORB is 0
  // and GCM_VIESCOLAIRE is 1.
  A.Droits = {N.DroitsORB, N.DroitsVIESCOLAIRE};
  A.OrigineCreation = N.OrigineCreation;
  Terminer(A);
  return {};
}

// Only the current layout can be written. Synchronise is left out on purpose of the copy, as
// TerminerLecture sets it again on reading.
TRef<IResultat> TNetGroupeUtilisateurs::EcrireArticleNet(const TypeGroupeUtilisateurs& A, TypeNetGroupeUtilisateurs& N, std::int32_t,
                                                         std::uint32_t)
{
  N.Ident = A.Ident;
  N.Nom = A.Nom;
  N.Autorisations = static_cast<std::uint32_t>(A.Autorisations);
  N.DroitsORB = A.Droits[GCM_ORB];
  N.DroitsVIESCOLAIRE = A.Droits[GCM_VIESCOLAIRE];
  N.ConnexionAutorisee = A.ConnexionAutorisee;
  N.DeconnexionAuto = A.DeconnexionAuto;
  N.DelaiDeconnexion = A.DelaiDeconnexion;
  N.OrigineCreation = A.OrigineCreation;
  return {};
}

// Differs from the current layout by IdentO365, which is read from the row but has no field to go
// to in a group.
TRef<IResultat> TNetGroupeUtilisateursAvant_8_0_4::LireArticleNet(const TypeNetGroupeUtilisateursAvant_8_0_4& N,
                                                                  TypeGroupeUtilisateurs& A, std::int32_t)
{
  CopierCommun(N, A);
  A.ConnexionAutorisee = N.ConnexionAutorisee;
  A.Droits = {N.DroitsORB, N.DroitsVIESCOLAIRE};
  A.OrigineCreation = N.OrigineCreation;
  Terminer(A);
  return {};
}

TRef<IResultat> TNetGroupeUtilisateursAvant_4_0_2::LireArticleNet(const TypeNetGroupeUtilisateursAvant_4_0_2& N,
                                                                  TypeGroupeUtilisateurs& A, std::int32_t)
{
  CopierCommun(N, A);
  A.ConnexionAutorisee = N.ConnexionAutorisee;
  A.Droits = {N.DroitsORB, N.DroitsVIESCOLAIRE};
  const TInfosLectureGroupes i = Infos();
  // This layout does not hold the origin, so it is deduced from the name and level just copied,
  // with the product and country of the running program rather than those of the writer.
  A.OrigineCreation = OrigineCreationDepuisNom(i.ProduitProgramme, i.PaysProgramme, A);
  Terminer(A);
  return {};
}

TRef<IResultat> TNetGroupeUtilisateursAvant_4_0_0::LireArticleNet(const TypeNetGroupeUtilisateursAvant_4_0_0& N,
                                                                  TypeGroupeUtilisateurs& A, std::int32_t)
{
  const TInfosLectureGroupes i = Infos();
  const TypeProduitKovalin p = i.ProduitEcrivain;
  CopierCommun(N, A);
  // For a PKV_DL file, Droits holds the GCM_ORB rights and DroitsORB is ignored. For any other
  // writer, PKV_ORB included, Droits goes to GCM_VIESCOLAIRE and DroitsORB to GCM_ORB.
  if (p == PKV_DL)
    A.Droits[GCM_ORB] = N.Droits;
  else
  {
    A.Droits[GCM_VIESCOLAIRE] = N.Droits;
    A.Droits[GCM_ORB] = N.DroitsORB;
  }
  // The layout has no connection flags, so they come from the writer: a GA_Modif group from a
  // PKV_ORB file may connect with GCM_ORB, while a GA_Admin group gets both clients.
  if (A.Autorisations != GA_Admin)
    A.ConnexionAutorisee[EstProduitORBOuDL(p) ? GCM_ORB : GCM_VIESCOLAIRE] = true;
  else
    A.ConnexionAutorisee = {true, true};
  A.OrigineCreation = OrigineCreationDepuisNom(i.ProduitProgramme, i.PaysProgramme, A);
  Terminer(A);
  return {};
}

TRef<IResultat> TNetGroupeUtilisateursAvant_3_0_2::LireArticleNet(const TypeNetGroupeUtilisateursAvant_3_0_2& N,
                                                                  TypeGroupeUtilisateurs& A, std::int32_t)
{
  const TInfosLectureGroupes i = Infos();
  CopierCommun(N, A);
  A.OrigineCreation = OrigineCreationDepuisNom(i.ProduitProgramme, i.PaysProgramme, A);
  // Relies on the level set by CopierCommun to tell administrators from the rest.
  DroitsAnciens(N, A, i.ProduitEcrivain);
  Terminer(A);
  return {};
}

// The row lacks the IdentLiveEdu field of the next layout; as that value is not carried into a
// group, the conversion follows the same steps.
TRef<IResultat> TNetGroupeUtilisateursAvant_3_0_1::LireArticleNet(const TypeNetGroupeUtilisateursAvant_3_0_1& N,
                                                                  TypeGroupeUtilisateurs& A, std::int32_t)
{
  const TInfosLectureGroupes i = Infos();
  CopierCommun(N, A);
  A.OrigineCreation = OrigineCreationDepuisNom(i.ProduitProgramme, i.PaysProgramme, A);
  DroitsAnciens(N, A, i.ProduitEcrivain);
  Terminer(A);
  return {};
}

// --- Names of older French bases

namespace
{
// Lets unique_ptr release PCRE2 objects with the library's own functions, as they were not
// allocated with new.
struct TLibereCode
{
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct TLibereDonnees
{
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
using TCode = std::unique_ptr<pcre2_code, TLibereCode>;

// Accepts "Assistants d'éducation", "assistante education" or "Assistant(es) d'éducation".
// "Assistant(e)s d'éducation" fails, because the optional ending is taken once and a space must
// follow it.
constexpr char cMotifAssistants[] = "[Aa]ssistant([es]|es|\\(([es]|es)\\))?( )+(d')?[Eée]ducation";
// Accepts "Psychologue EN", "Psychologues E.N." and "Psychologue de l'éducation nationale";
// "Psychologues" alone is not enough.
constexpr char cMotifPsychologues[] =
    "[Pp]sychologue([s]|s|\\(([s]|s)\\))?( )+(de( )* l( )*(')*( )*)?(([Eée]ducation|([Eée](.)?))( )*([Nn]ationale|[Nn](.)?))";

// UTF-8 so that "[Eée]" is a class of three characters; the dot also takes line ends.
TCode Compiler(const char* AMotif)
{
  int erreur = 0;
  PCRE2_SIZE position = 0;
  // A pattern that does not compile gives a null pointer, which Correspond treats as no match.
  // PCRE2_MATCH_INVALID_UTF lets a name with malformed UTF-8 be searched instead of ending in an
  // error.
  return TCode(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(AMotif), PCRE2_ZERO_TERMINATED,
                             PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_CASELESS | PCRE2_DOTALL, &erreur, &position, nullptr));
}

bool Correspond(const pcre2_code* ACode, const std::string& ATexte)
{
  if (!ACode) return false;
  std::unique_ptr<pcre2_match_data, TLibereDonnees> donnees(pcre2_match_data_create_from_pattern(ACode, nullptr));
  if (!donnees) return false;
  // The search is not anchored, so the pattern may lie anywhere in the name. Zero still means a
  // match; no match and errors are both negative and both give false.
  return pcre2_match(ACode, reinterpret_cast<PCRE2_SPTR>(ATexte.data()), ATexte.size(), 0, 0, donnees.get(), nullptr) >= 0;
}
}  // namespace

bool EstNomGroupeAssistantsEducation(const std::string& ANom)
{
  // Compiled at the first call and kept for the life of the program.
  static const TCode code = Compiler(cMotifAssistants);
  return Correspond(code.get(), ANom);
}

bool EstNomGroupePsychologues(const std::string& ANom)
{
  static const TCode code = Compiler(cMotifPsychologues);
  return Correspond(code.get(), ANom);
}

namespace
{
// A renaming the names' index refuses is left as it is.
void Renommer(TXiGroupeUtilisateurs& AGroupes, std::uint32_t ANumero, TypeGroupeUtilisateurs& AGroupe, const std::string& ANom)
{
  // Works on a copy, so that the caller's group takes the new name only once the table has
  // accepted it; the journal entry therefore shows the old name.
  TypeGroupeUtilisateurs g = AGroupe;
  g.Nom = ANom;
  try
  {
    AGroupes.ModifierArticle(ANumero, g);
    AGroupe = g;
  }
  catch (const Exception& E)  // the table's refusal, or the base's through its persistence
  {
    JournaliserException(E, "Renommage du groupe " + AGroupe.Nom);
  }
}

// The account, then its membership once the main server gave its number; a refusal of
// either is journalled when it comes.
void CreerCompteDuGroupe(TBaseXiUTI& ABase, const std::string& ALogin, const std::string& ANom, std::uint32_t AGroupe)
{
  TXiUtilisateur* utilisateurs = ABase.Utilisateurs();
  // An existing login or name stops the creation, so an account already there is not duplicated.
  if (utilisateurs->NumeroDepuisLoginEnClair(ALogin) != 0 || utilisateurs->NumeroDepuisNomPrenom(ANom, "") != 0) return;
  TRef<IServiceUtilisateur> comptes = ABase.ServiceDistant<IServiceUtilisateur>();
  TRef<IServiceAffectationUtilisateur> affectations = ABase.ServiceDistant<IServiceAffectationUtilisateur>();
  const std::uint32_t serveur = ABase.ServeursDonnees()->NumeroMonoServeur();
  const std::string contexte = "Création du compte " + ALogin;
  // The call returns before the server answers, so the continuation captures its values by copy;
  // references to this function's locals would be dangling by then.
  AppelSansAttente(comptes, &IServiceUtilisateur::Creer, std::string(), ANom, std::string(), TypeLoginChiffre::Create(ALogin),
                   TypeFonctionsUtilisateur{FU_UtilisateurBase, FU_AdminBasePotentiel}, std::uint32_t{0})
      .Puis([affectations, serveur, AGroupe, contexte](auto& R) {
        // Without an account there is no number to assign, so the chain ends here.
        if (!R.Reussi()) return JournaliserEchecAppel(R.Erreur(), contexte);
        // Valeur 5 is the sixth argument of Creer counted from zero, the one passed as 0, which
        // brings back the number of the new account.
        AppelSansAttente(affectations, &IServiceAffectationUtilisateur::AffecterUtilisateurAuGroupe, serveur, R.template Valeur<5>(),
                         AGroupe, std::uint32_t{0})
            .Puis([contexte](auto& A) { JournaliserEchecAppel(A.Erreur(), contexte); });
      });
}
}  // namespace

TRef<IResultat> TConvertisseurGroupeUtilisateurAvant6_0_0_0::Convertir()
{
  TXiGroupeUtilisateurs& groupes = *FBaseXi->Groupes();
  const std::string assistants = LoadResString(Const_BaseUtilisateurs_RS_NomGroupeAssistantsEducation);
  const std::string psychologues = LoadResString(Const_BaseUtilisateurs_RS_NomGroupePsyEN);
  // Separate counters number the renamed groups from 0, giving "Assistants d'éducation_0", then
  // "Assistants d'éducation_1". The suffix keeps the names distinct for the unique index and
  // leaves the plain name free for the groups renamed after the loop, so the loop must come first.
  std::int32_t k = 0, m = 0;
  for (std::uint32_t n : groupes.ListeNumeros())
  {
    TypeGroupeUtilisateurs g = groupes.GroupeUtilisateurs(n);
    // Groups the program created keep their names here; two of them are handled below by origin.
    if (g.OrigineCreation != OCGU_Utilisateur) continue;
    if (EstNomGroupeAssistantsEducation(g.Nom)) Renommer(groupes, n, g, Format("%s_%d", {assistants, k++}));
    if (EstNomGroupePsychologues(g.Nom)) Renommer(groupes, n, g, Format("%s_%d", {psychologues, m++}));
  }
  // The former OCGU_Surveillant group takes the assistants' plain name but keeps its origin. If
  // the index refuses the name, Renommer journals it and the conversion goes on.
  const std::uint32_t g3 = groupes.NumeroDepuisOrigineCreation(OCGU_Surveillant);
  if (g3 != 0)
  {
    TypeGroupeUtilisateurs g = groupes.GroupeUtilisateurs(g3);
    Renommer(groupes, g3, g, assistants);
  }
  const std::uint32_t g4 = groupes.NumeroDepuisOrigineCreation(OCGU_Conseiller);
  if (g4 != 0)
  {
    TypeGroupeUtilisateurs g = groupes.GroupeUtilisateurs(g4);
    Renommer(groupes, g4, g, psychologues);
  }
  // The second account does not depend on the first: a refusal of the server stops only its own.
  TRef<IResultat> r;
  for (const auto& [login, nom, groupe] : {std::tuple{"AE", LoadResString(Const_BaseUtilisateurs_RS_NomUtilisateurAssistantsEducation), g3},
                                           std::tuple{"PE", LoadResString(Const_BaseUtilisateurs_RS_NomUtilisateurPsyEN), g4}})
    try
    {
      // Only what is thrown while the calls are being started reaches the handler below; a refusal
      // sent later by the server goes to the journal and does not appear in the returned result.
      CreerCompteDuGroupe(*FBaseXi, login, nom, groupe);
    }
    catch (const std::exception& E)
    {
      JournaliserException(E, std::string("Création du compte ") + login);
      // The first error is the one returned; a second one is only journalled.
      if (!r) r = NouveauRef<TErreur>(std::string(E.what()));
    }
  return r;
}

// --- Registration

TNetXi* TInstanciateurGroupeUtilisateurs::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "GroupeUtilisateurs";
  d.VersionChiffrement = TypeVersion({8, 0, 10});
  d.Sensibilite = SD_Sensible;
  auto table = [](TNetBase* B) { return B->BaseXi() ? B->BaseXi()->Table<TXiGroupeUtilisateurs>() : nullptr; };
  // The codec type cannot be deduced from an argument, hence the explicit operator() calls below.
  // Each factory looks the table up when it runs and gets null if the net base has no BaseXi.
  auto fabrique = [table]<class C>() -> TDescriptionNetTable::TFabrique {
    return [table](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
      return Nouveau<C>(B, table(B), "GroupeUtilisateurs", std::vector<std::uint32_t>{1}, T, I);
    };
  };
  // Old layouts are listed from oldest to newest, each with the version that replaced it: a group
  // stored at 4.0.1 has the Avant_4_0_2 layout. A new layout needs the present one added at the
  // end of this list.
  d.Anciens.push_back({TypeVersion({3, 0, 1}), fabrique.operator()<TNetGroupeUtilisateursAvant_3_0_1>()});
  d.Anciens.push_back({TypeVersion({3, 0, 2}), fabrique.operator()<TNetGroupeUtilisateursAvant_3_0_2>()});
  d.Anciens.push_back({TypeVersion({4, 0, 0}), fabrique.operator()<TNetGroupeUtilisateursAvant_4_0_0>()});
  d.Anciens.push_back({TypeVersion({4, 0, 2}), fabrique.operator()<TNetGroupeUtilisateursAvant_4_0_2>()});
  d.Anciens.push_back({TypeVersion({8, 0, 4}), fabrique.operator()<TNetGroupeUtilisateursAvant_8_0_4>()});
  d.Courant = fabrique.operator()<TNetGroupeUtilisateurs>();
  TNetXi* t = InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
  auto* base = dynamic_cast<TBaseXiUTI*>(ANetBase->BaseXi());
  // The treatments below need the user base itself; with another base, or none, the codec is
  // returned without them.
  if (!t || !base) return t;

  const TypeVersion version = ANetBase->VersionBase();
  // Both conditions count: a 5.0.0 base with options 0 gets the action, while with bit 0 set, or
  // from 5.0.1 on, the origin read is kept.
  if ((base->OptionsGroupes() & 0x1) == 0 && version < TypeVersion({5, 0, 1}))
  {
    auto action = std::make_unique<TActionModificationOrigineCreationGroupeAdministration>(base, base->Groupes());
    // A cross-cast from TNetXi to the codec's other base class. Ownership moves to the codec; if
    // the cast fails, the action is destroyed at the end of this block.
    if (auto* c = dynamic_cast<TLectureGroupesUtilisateurs*>(t)) c->DefinirActionOrigineAdministration(std::move(action));
  }
  IPersonnalisationApplicationNetBase* p = ANetBase->Personnalisation();
  // The names searched for are French and belong to this product, so the converter is registered
  // only for PKV_MIRELTO in France, on a base older than 6.0.0.0.
  if (p && p->PaysDistribution() == FRANCE && p->Produit() == PKV_MIRELTO && version < TypeVersion({6, 0, 0, 0}))
    if (TDictionnaireConvertisseurs* c = ANetBase->Convertisseurs())
      c->AjouterConvertisseur(TConvertisseurGroupeUtilisateurAvant6_0_0_0::cNom,
                              TRef<IInterface>(NouveauRef<TConvertisseurGroupeUtilisateurAvant6_0_0_0>(base).get()));
  return t;
}

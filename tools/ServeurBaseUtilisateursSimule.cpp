/*
 * Plays the main server's user base in memory and passes its changes on to followers. A creation
 * checks the refusal flag, writes to FBase, then hands the record and the number it was given to
 * the followers. TSuiveurCopieBaseUtilisateurs replays these changes in another TBaseXiUTI and
 * throws when that copy numbers a record differently. A copy must therefore start from the same
 * content: ImageBase loads it, SuivrePar subscribes it, and a change made between the two would
 * not reach it.
 */
#include "tools/ServeurBaseUtilisateursSimule.h"

#include <algorithm>

#include "relay/users/ServeursDonnees.h"
#include "relay/users/Utilisateurs.h"

KV_SERVICE_IMPL(ISuiveurBaseUtilisateursSimulee)

KV_CLASSE_IMPL(TSuiveurCopieBaseUtilisateurs)
KV_CLASSE_IMPL(TServeurBaseUtilisateursSimule)

namespace
{
// Adds ALigne to the copy; the copy must give it the server's number.
template <class T, class X>
void Recopier(X* ATable, const T& ALigne, std::uint32_t ANumero)
{
  // The number can be compared only once the record is added, so after a throw the record is still
  // in the copy. If Ajouter returns 4 for a record the server numbered 5, the two bases no longer
  // match.
  const std::uint32_t n = ATable->Ajouter(ALigne);
  if (n != ANumero) throw Exception(std::string("Copie de la base utilisateurs désynchronisée"));
}

template <class T, class X>
std::vector<T> Lignes(X* ATable)
{
  std::vector<T> r;
  // The rows keep the order of ListeNumeros, but their numbers are not returned: Charger counts
  // them again by position.
  for (std::uint32_t n : ATable->ListeNumeros())
  {
    T ligne;
    ATable->Lire(n, ligne);
    r.push_back(std::move(ligne));
  }
  return r;
}

template <class T, class X>
void Charger(X* ATable, const std::vector<T>& ALignes)
{
  // Numbers start at 1: three rows must receive 1, 2 and 3 from the table. Another number makes
  // Recopier throw midway, with the earlier rows already loaded.
  std::uint32_t n = 0;
  for (const T& l : ALignes) Recopier(ATable, l, ++n);
}
}  // namespace

void TSuiveurCopieBaseUtilisateurs::SurServeurDonneesCree(const TypeServeurDonnees& AServeur, std::uint32_t ANumero)
{
  Recopier(FCopie->ServeursDonnees(), AServeur, ANumero);
}

void TSuiveurCopieBaseUtilisateurs::SurUtilisateurCree(const TypeUtilisateur& AUtilisateur, std::uint32_t ANumero)
{
  Recopier(FCopie->Utilisateurs(), AUtilisateur, ANumero);
}

void TSuiveurCopieBaseUtilisateurs::SurAffectationCreee(const TypeAffectationUtilisateur& AAffectation, std::uint32_t ANumero)
{
  Recopier(FCopie->Affectations(), AAffectation, ANumero);
}

void TSuiveurCopieBaseUtilisateurs::SurUtilisateurSupprime(std::uint32_t ANumero) { FCopie->Utilisateurs()->SupprimerArticle(ANumero); }

// Assignments come last because they refer to servers, users and groups by number. The calls need
// the leading :: since this method's own name hides the template.
void TSuiveurCopieBaseUtilisateurs::Charger(const std::vector<TypeServeurDonnees>& AServeurs,
                                            const std::vector<TypeGroupeUtilisateurs>& AGroupes,
                                            const std::vector<TypeUtilisateur>& AUtilisateurs,
                                            const std::vector<TypeAffectationUtilisateur>& AAffectations)
{
  ::Charger(FCopie->ServeursDonnees(), AServeurs);
  ::Charger(FCopie->Groupes(), AGroupes);
  ::Charger(FCopie->Utilisateurs(), AUtilisateurs);
  ::Charger(FCopie->Affectations(), AAffectations);
}

// ---------------------------------------------------------------------------

TServeurBaseUtilisateursSimule::TServeurBaseUtilisateursSimule()
    : TObjetInterfacable(true), FBase(std::make_unique<TBaseXiUTI>(0, nullptr, nullptr, 1))
{
  FBase->Construire();
  // The main server's base always holds its administration group.
  TypeGroupeUtilisateurs admin;
  // The defaults are filled in first, so that they do not overwrite the fields set below.
  FBase->Groupes()->Defaut(admin);
  admin.Nom = "Administration";
  admin.Autorisations = GA_Admin;
  admin.ConnexionAutorisee = {true, true};
  admin.OrigineCreation = OCGU_Admin;
  // Written straight to the base: no follower exists yet, and the group does not count in
  // FNombreCreations.
  FBase->Groupes()->CreerArticle(admin);
}

TServeurBaseUtilisateursSimule::~TServeurBaseUtilisateursSimule() = default;

// Ties the copy to this server in both directions: changes reach it through a follower, and the
// services it asks for are looked up on this object. What the base already holds is not sent here.
void TServeurBaseUtilisateursSimule::SuivrePar(TBaseXiUTI* ACopie)
{
  FSuiveurs.push_back(TRef<ISuiveurBaseUtilisateursSimulee>(NouveauRef<TSuiveurCopieBaseUtilisateurs>(ACopie).get()));
  // Captured by value in the lambda, this reference stays with the copy's provider until
  // NePlusSuivre replaces it.
  TRef<IInterface> moi(static_cast<IServiceServeurDonnees*>(this));
  ACopie->DefinirFournisseurServices([moi](const TGUID& AIID) -> TRef<IInterface> {
    // The object itself: the caller asks it for the interface.
    void* p = nullptr;
    // A successful QueryInterface adds a reference for p, by the COM rule. p is not kept, so that
    // reference is released at once and the caller receives moi with its own; an interface this
    // object lacks gives null.
    if (moi->QueryInterface(AIID, &p) != S_OK) return nullptr;
    moi->_Release();
    return moi;
  });
}

void TServeurBaseUtilisateursSimule::NePlusSuivre(TBaseXiUTI* ACopie)
{
  // The follower was created inside SuivrePar, so the caller knows it just by its copy. The cast
  // gives null for followers of another kind, which stay in the list.
  std::erase_if(FSuiveurs, [ACopie](const TRef<ISuiveurBaseUtilisateursSimulee>& s) {
    auto* c = dynamic_cast<TSuiveurCopieBaseUtilisateurs*>(s.get());
    return c && c->Copie() == ACopie;
  });
  // Clearing the provider also drops the reference to this server that its lambda held.
  ACopie->DefinirFournisseurServices(nullptr);
}

void TServeurBaseUtilisateursSimule::AjouterSuiveur(ISuiveurBaseUtilisateursSimulee* ASuiveur)
{
  // No check for duplicates: a follower added twice is told twice of each change, and a single
  // RetirerSuiveur removes both entries.
  FSuiveurs.push_back(TRef<ISuiveurBaseUtilisateursSimulee>(ASuiveur));
}

void TServeurBaseUtilisateursSimule::RetirerSuiveur(ISuiveurBaseUtilisateursSimulee* ASuiveur)
{
  std::erase_if(FSuiveurs, [ASuiveur](const TRef<ISuiveurBaseUtilisateursSimulee>& s) { return s.get() == ASuiveur; });
}

void TServeurBaseUtilisateursSimule::Image(std::vector<TypeServeurDonnees>& AServeurs, std::vector<TypeGroupeUtilisateurs>& AGroupes,
                                           std::vector<TypeUtilisateur>& AUtilisateurs,
                                           std::vector<TypeAffectationUtilisateur>& AAffectations)
{
  // Each output vector is replaced, not appended to, so the caller may pass vectors already used.
  AServeurs = Lignes<TypeServeurDonnees>(FBase->ServeursDonnees());
  AGroupes = Lignes<TypeGroupeUtilisateurs>(FBase->Groupes());
  AUtilisateurs = Lignes<TypeUtilisateur>(FBase->Utilisateurs());
  AAffectations = Lignes<TypeAffectationUtilisateur>(FBase->Affectations());
}

void TServeurBaseUtilisateursSimule::ImageBase(TBaseXiUTI& ACopie)
{
  std::vector<TypeServeurDonnees> serveurs;
  std::vector<TypeGroupeUtilisateurs> groupes;
  std::vector<TypeUtilisateur> utilisateurs;
  std::vector<TypeAffectationUtilisateur> affectations;
  Image(serveurs, groupes, utilisateurs, affectations);
  // This follower lives for the one statement and never enters FSuiveurs: the copy gets the
  // present content and no later change.
  NouveauRef<TSuiveurCopieBaseUtilisateurs>(&ACopie)->Charger(serveurs, groupes, utilisateurs, affectations);
}

void TServeurBaseUtilisateursSimule::VerifierRefus()
{
  // Called ahead of any write, so a refusal leaves the base, the counter and the followers
  // untouched. The count goes up before the record is created: it counts the creations let
  // through.
  if (FRefuser) throw Exception(std::string("Création refusée par le serveur"));
  ++FNombreCreations;
}

void TServeurBaseUtilisateursSimule::Creer(const std::string& ANomSysteme, bool, std::uint32_t& ANumeroCree)
{
  VerifierRefus();
  TypeServeurDonnees s;
  s.NomSysteme = ANomSysteme;
  ANumeroCree = FBase->ServeursDonnees()->CreerArticle(s);
  // The followers come after the write because they need the number the base gave. If one throws,
  // the caller gets the exception although the record is already in the base.
  for (const auto& f : Suiveurs()) f->SurServeurDonneesCree(s, ANumeroCree);
}

void TServeurBaseUtilisateursSimule::Creer(const std::string& ACivilite, const std::string& ANom, const std::string& APrenom,
                                           const TypeLoginChiffre& ALogin, const TypeFonctionsUtilisateur& AFonctions,
                                           std::uint32_t& ANumeroCree)
{
  VerifierRefus();
  TypeUtilisateur u;
  FBase->Utilisateurs()->Defaut(u);
  u.Civilite = ACivilite;
  u.Nom = ANom;
  u.Prenom = APrenom;
  // Only the login is set here; CreerPremierSuperAdministrateur is the method that also takes a
  // password.
  u.SecretAuthentification.Login = ALogin;
  u.FonctionsUtilisateur = AFonctions;
  ANumeroCree = FBase->Utilisateurs()->CreerArticle(u);
  for (const auto& f : Suiveurs()) f->SurUtilisateurCree(u, ANumeroCree);
}

void TServeurBaseUtilisateursSimule::Supprimer(std::uint32_t ANumeroUtilisateur)
{
  // VerifierRefus is not used here because it would count a creation.
  if (FRefuser) throw Exception(std::string("Suppression refusée par le serveur"));
  // An unknown number throws before the counter moves and before any follower hears of it.
  if (!FBase->Utilisateurs()->SupprimerArticle(ANumeroUtilisateur)) throw Exception(std::string("Utilisateur inexistant"));
  ++FNombreSuppressions;
  for (const auto& f : Suiveurs()) f->SurUtilisateurSupprime(ANumeroUtilisateur);
}

void TServeurBaseUtilisateursSimule::CreerPremierSuperAdministrateur(const std::string& ANom, const std::string& APrenom,
                                                                     const TypeLoginChiffre& ALogin,
                                                                     const TypeMotDePasseChiffre& AMotDePasse)
{
  VerifierRefus();
  TypeUtilisateur u;
  FBase->Utilisateurs()->Defaut(u);
  u.Nom = ANom;
  u.Prenom = APrenom;
  u.FonctionsUtilisateur = {FU_UtilisateurBase, FU_AdminBasePotentiel, FU_SuperAdministrateur};
  // Uses u.Ident, so it has to run after Defaut has prepared the record.
  u.SecretAuthentification.Convertir(ALogin, AMotDePasse, true, false, {}, u.Ident);
  // The number is not returned to the caller; the followers alone receive it.
  const std::uint32_t n = FBase->Utilisateurs()->CreerArticle(u);
  for (const auto& f : Suiveurs()) f->SurUtilisateurCree(u, n);
}

void TServeurBaseUtilisateursSimule::AffecterUtilisateurAuGroupe(std::uint32_t ANumeroServeurDonnees, std::uint32_t ANumeroUtilisateur,
                                                                 std::uint32_t ANumeroGroupe, std::uint32_t& ANumeroCreeOuModifie)
{
  VerifierRefus();
  TypeAffectationUtilisateur a;
  FBase->Affectations()->Defaut(a);
  a.NumeroServeurDonnees = ANumeroServeurDonnees;
  a.NumeroUtilisateur = ANumeroUtilisateur;
  a.NumeroGroupeUtilisateurs = ANumeroGroupe;
  // No search for an existing assignment comes first: the number returned is that of a record just
  // created, and the three numbers are stored as given.
  ANumeroCreeOuModifie = FBase->Affectations()->CreerArticle(a);
  for (const auto& f : Suiveurs()) f->SurAffectationCreee(a, ANumeroCreeOuModifie);
}

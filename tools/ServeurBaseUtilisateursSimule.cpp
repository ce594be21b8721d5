#include "tools/ServeurBaseUtilisateursSimule.h"

#include <algorithm>

#include "relay/users/ServeursDonnees.h"
#include "relay/users/Utilisateurs.h"

KV_CLASSE_IMPL(TServeurBaseUtilisateursSimule)

namespace
{
// Adds ALigne to the copy; the copy must give it the server's number.
template <class T, class X>
void Recopier(X* ATable, const T& ALigne, std::uint32_t ANumero)
{
  const std::uint32_t n = ATable->Ajouter(ALigne);
  if (n != ANumero) throw Exception(std::string("Copie de la base utilisateurs désynchronisée"));
}

template <class T, class X>
void RecopierTable(X* ASource, X* ACible)
{
  for (std::uint32_t n : ASource->ListeNumeros())
  {
    T ligne;
    ASource->Lire(n, ligne);
    Recopier(ACible, ligne, n);
  }
}
}  // namespace

TServeurBaseUtilisateursSimule::TServeurBaseUtilisateursSimule()
    : TObjetInterfacable(true), FBase(std::make_unique<TBaseXiUTI>(0, nullptr, nullptr, 1))
{
  FBase->Construire();
  // The main server's base always holds its administration group.
  TypeGroupeUtilisateurs admin;
  FBase->Groupes()->Defaut(admin);
  admin.Nom = "Administration";
  admin.Autorisations = GA_Admin;
  admin.ConnexionAutorisee = {true, true};
  admin.OrigineCreation = OCGU_Admin;
  FBase->Groupes()->CreerArticle(admin);
}

TServeurBaseUtilisateursSimule::~TServeurBaseUtilisateursSimule() = default;

void TServeurBaseUtilisateursSimule::SuivrePar(TBaseXiUTI* ACopie)
{
  FCopies.push_back(ACopie);
  TRef<IInterface> moi(static_cast<IServiceServeurDonnees*>(this));
  ACopie->DefinirFournisseurServices([moi](const TGUID& AIID) -> TRef<IInterface> {
    // The object itself: the caller asks it for the interface.
    void* p = nullptr;
    if (moi->QueryInterface(AIID, &p) != S_OK) return nullptr;
    moi->_Release();
    return moi;
  });
}

void TServeurBaseUtilisateursSimule::NePlusSuivre(TBaseXiUTI* ACopie)
{
  FCopies.erase(std::remove(FCopies.begin(), FCopies.end(), ACopie), FCopies.end());
  ACopie->DefinirFournisseurServices(nullptr);
}

void TServeurBaseUtilisateursSimule::ImageBase(TBaseXiUTI& ACopie)
{
  RecopierTable<TypeServeurDonnees>(FBase->ServeursDonnees(), ACopie.ServeursDonnees());
  RecopierTable<TypeGroupeUtilisateurs>(FBase->Groupes(), ACopie.Groupes());
  RecopierTable<TypeUtilisateur>(FBase->Utilisateurs(), ACopie.Utilisateurs());
  RecopierTable<TypeAffectationUtilisateur>(FBase->Affectations(), ACopie.Affectations());
}

void TServeurBaseUtilisateursSimule::VerifierRefus()
{
  if (FRefuser) throw Exception(std::string("Création refusée par le serveur"));
  ++FNombreCreations;
}

void TServeurBaseUtilisateursSimule::Creer(const std::string& ANomSysteme, bool, std::uint32_t& ANumeroCree)
{
  VerifierRefus();
  TypeServeurDonnees s;
  s.NomSysteme = ANomSysteme;
  ANumeroCree = FBase->ServeursDonnees()->CreerArticle(s);
  for (TBaseXiUTI* c : FCopies) Recopier(c->ServeursDonnees(), s, ANumeroCree);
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
  u.SecretAuthentification.Login = ALogin;
  u.FonctionsUtilisateur = AFonctions;
  ANumeroCree = FBase->Utilisateurs()->CreerArticle(u);
  for (TBaseXiUTI* c : FCopies) Recopier(c->Utilisateurs(), u, ANumeroCree);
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
  ANumeroCreeOuModifie = FBase->Affectations()->CreerArticle(a);
  for (TBaseXiUTI* c : FCopies) Recopier(c->Affectations(), a, ANumeroCreeOuModifie);
}

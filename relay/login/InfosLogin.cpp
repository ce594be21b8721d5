/*
 * Holds the data of one login to the main server and keeps the relay's own form in step with its
 * account in the user base. With a user source and the standard login method, a TInfosLoginKovalin
 * owns a TAbonneModificationDeLogin, which listens to the users table. After a modification it
 * reads the row again and writes the login and digest back through the setters, so the next reader
 * of the information gets the new values.
 */
#include "relay/login/InfosLogin.h"

#include "relay/users/Utilisateurs.h"

KV_CLASSE_IMPL(TInfosLogin)
KV_CLASSE_IMPL(TInfosLoginKovalin)

TInfosLogin::TInfosLogin(const std::string& AGUIDService, TypeGenreBaseDemandee AGenreBaseDemandee,
                         const std::string& AIdentifiantBase, TypeModeDeLogin AModeLogin, TypeMethodeDeLogin AMethodeLogin,
                         TypeStatutConnexion AStatutDemande, TypeDemandeJeton ADemanderJeton)
    : TObjetInterfacable(true),
      FGUIDService(AGUIDService),
      FGenreBaseDemandee(AGenreBaseDemandee),
      FIdentifiantBase(AIdentifiantBase),
      FModeLogin(AModeLogin),
      FMethodeLogin(AMethodeLogin),
      FStatutDemande(AStatutDemande),
      FDemanderJeton(ADemanderJeton)
{
}

TAbonneModificationDeLogin::TAbonneModificationDeLogin(TInfosLoginKovalin& AInfos, ISourceUtilisateurs* ASource)
    : FInfos(AInfos), FSource(ASource)
{
  // The object's own address identifies the subscription, and the destructor gives the same
  // address to end it.
  FSource->AbonnerUtilisateurs(this, [this](const TypeOperationXi& AOperation) { SurOperation(AOperation); });
}

TAbonneModificationDeLogin::~TAbonneModificationDeLogin() { FSource->DesabonnerUtilisateurs(this); }

void TAbonneModificationDeLogin::SurOperation(const TypeOperationXi& AOperation)
{
  if (AOperation.Genre != opApresModification) return;
  // One operation can carry several row numbers; a row that can't be read is skipped and the rest
  // are still examined.
  for (std::uint32_t numero : AOperation.Numeros)
  {
    TypeUtilisateur u;
    if (!FSource->LireUtilisateur(numero, u)) continue;
    // With account (0, 12), a change to user 12 passes and one to user 13 is ignored. The method
    // is tested again because SetMethodeLogin may have changed it since the subscription.
    if (FInfos.GetGenreUtilisateur() == 0 && FInfos.GetIdentUtilisateur() == u.Ident && FInfos.GetMethodeLogin() == ML_Standard)
    {
      FInfos.SetLogin(u.SecretAuthentification.Login);
      FInfos.SetEmpreinteNumerique(u.SecretAuthentification.GetEmpreinteNumerique());
    }
  }
}

TInfosLoginKovalin::TInfosLoginKovalin(const std::string& AGUIDService, TypeGenreBaseDemandee AGenreBaseDemandee,
                                       const std::string& AIdentifiantBase, const TypeLoginChiffre& ALogin,
                                       TypeSecretDonne ASecretDonne, const TypeMotDePasseChiffre& ASecret,
                                       TypeModeDeLogin AModeLogin, TypeMethodeDeLogin AMethodeLogin,
                                       TypeStatutConnexion AStatutDemande, TypeDemandeJeton ADemanderJeton,
                                       ISourceUtilisateurs* ASource)
    : TInfosLogin(AGUIDService, AGenreBaseDemandee, AIdentifiantBase, AModeLogin, AMethodeLogin, AStatutDemande, ADemanderJeton),
      FLogin(ALogin),
      FMotDePasse(ASecretDonne == sdMotDePasse ? ASecret : TypeMotDePasseChiffre::Create("")),
      FEmpreinteNumerique(ASecretDonne == sdEmpreinte ? ASecret : TypeMotDePasseChiffre::Create(""))
{
  Suivre(ASource);
}

// AInfos must not be nil. The new object gets its own subscription instead of sharing the one
// AInfos may have.
TInfosLoginKovalin::TInfosLoginKovalin(IInfosLoginKovalin* AInfos, ISourceUtilisateurs* ASource)
    : TInfosLogin(AInfos->GetGUIDService(), AInfos->GetGenreBaseDemandee(), AInfos->GetIdentifiantBase(), AInfos->GetModeLogin(),
                  AInfos->GetMethodeLogin(), AInfos->GetStatutDemande(), AInfos->GetDemanderJeton()),
      FLogin(AInfos->GetLogin()),
      FMotDePasse(AInfos->GetMotDePasse()),
      FEmpreinteNumerique(AInfos->GetEmpreinteNumerique()),
      FGenreUtilisateur(AInfos->GetGenreUtilisateur()),
      FIdentUtilisateur(AInfos->GetIdentUtilisateur())
{
  // The base constructor takes no token, so it is copied separately.
  SetJetonLogin(AInfos->GetJetonLogin());
  Suivre(ASource);
}

// FAbonnement is declared last and so destroyed first: it unsubscribes while the fields its
// callback writes still exist.
TInfosLoginKovalin::~TInfosLoginKovalin() = default;

void TInfosLoginKovalin::Suivre(ISourceUtilisateurs* ASource)
{
  // Without a source, or with another login method, FAbonnement stays null and the values change
  // only through the setters.
  if (ASource && GetMethodeLogin() == ML_Standard) FAbonnement = std::make_unique<TAbonneModificationDeLogin>(*this, ASource);
}

void TInfosLoginKovalin::SetEmpreinteNumerique(const TypeMotDePasseChiffre& A)
{
  FEmpreinteNumerique = A;
  FMotDePasse = TypeMotDePasseChiffre::Create("");
}

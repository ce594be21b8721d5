#include "console/servers/FrameConfigMajAS.h"

#include <QPointer>

#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionServeurAdministre.h"
#include "console/servers/OccupationEcran.h"
#include "console/shell/ClientSvcMajGraphique.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/Format.h"
#include "framework/peers/ServiceInvocable.h"

using TServiceConfigMaj = IServiceASConfigMaj;

TFrameConfigMajAS::TFrameConfigMajAS(QWidget* AOwner, TGestionServeurAdministre* AEntite)
    : TFrameConfigMaj(AOwner), FEntite(AEntite)
{
  SetName("FrameConfigMajAS");
  if (!FEntite || !FEntite->Etat().ServiceOffert(TServiceConfigMaj::IID)) throw EProxyNonRecense_GraveNePasIgnorer(TServiceConfigMaj::IID);
  FService = FEntite->GetService<IServiceASConfigMaj>();
  FEntite->AbonnerActualisable(this, true);
  FAbonne = true;
  SetAlign(alClient);
  new TOccupationEcran(this, &FEntite->Etat(), {TypeSujetServeur::MiseAJour});
  // The screen's graphic client drives this frame as its low-level client.
  FClientGraphique = TRef<IClientSvcMaj>(NouveauRef<TClientSvcMajGraphique>(this).get());
  Preparer();
}

TFrameConfigMajAS::~TFrameConfigMajAS()
{
  if (FAbonne && FEntite) FEntite->DesabonnerActualisable(this, true);
  // The graphic client holds this frame as its low-level client: it goes first.
  LibererClient();
  FClientGraphique = nullptr;
}

IServiceASConfigMaj& TFrameConfigMajAS::Service()
{
  if (!FService) FService = FEntite->GetService<IServiceASConfigMaj>();
  return *FService;
}

void TFrameConfigMajAS::Actualiser()
{
  if (!FEntite) throw EProxyNonRecense_GraveNePasIgnorer(TServiceConfigMaj::IID);
  if (!FEntite->Etat().ServiceOffert(TServiceConfigMaj::IID)) throw EProxyNonRecense_GraveNePasIgnorer(TServiceConfigMaj::IID);
  // A failure reaches the loop's handling, as it reached the refresh's caller.
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::GetInformations, TypeParamClientSvcMaj{}, false, TypeVersion{})
      .Puis(PourEcran(this, [this](TReponseAppel<void, TypeParamClientSvcMaj, bool, TypeVersion>& R) {
        FParam = R.Valeur<0>();
        FConnecte = R.Valeur<1>();
        FMeilleureVersion = R.Valeur<2>();
      }));
}

void TFrameConfigMajAS::Preparer()
{
  TEtatServeurAdministre& etat = FEntite->Etat();
  // In this order; the screen shows once the last is there. A failure leaves it as it was
  // and reaches the loop's handling.
  etat.Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::GetInformations, TypeParamClientSvcMaj{}, false, TypeVersion{})
      .Puis(PourEcran(this, [this](TReponseAppel<void, TypeParamClientSvcMaj, bool, TypeVersion>& R) {
        FParam = R.Valeur<0>();
        FConnecte = R.Valeur<1>();
        FMeilleureVersion = R.Valeur<2>();
      }));
  etat.Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::AttendreConnexionServiceMaj)
      .Puis(PourEcran(this, [](TReponseAppel<void>& R) { R.Lever(); }));
  etat.Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::ServiceTelechargementAccessible)
      .Puis(PourEcran(this, [this](TReponseAppel<bool>& R) {
        FServiceTelechargementAccessible = R.Resultat();
        Initialiser(FClientGraphique.get());
      }));
}

TRef<IInformationApplication> TFrameConfigMajAS::GetInformationApplication()
{
  return FEntite ? TRef<IInformationApplication>(FEntite->InformationApplicationServeur()) : nullptr;
}

void TFrameConfigMajAS::SetParam(const TypeParamClientSvcMaj& AParam)
{
  // The copy follows once the relay took it; a failure reaches the loop's handling.
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::SetParam, AParam)
      .Puis(PourEcran(this, [this](TReponseAppel<void, TypeParamClientSvcMaj>& R) { FParam = R.Valeur<0>(); }));
}

void TFrameConfigMajAS::SetMeilleureVersion(const TypeVersion& AVersion)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::SetMeilleureVersion, AVersion)
      .Puis(PourEcran(this, [this](TReponseAppel<void, TypeVersion>& R) { FMeilleureVersion = R.Valeur<0>(); }));
}

// The screen's roads do not ask these (their answers come through RechercherMiseAJour):
// a call from elsewhere raises, as it must not wait.
TypeVersion TFrameConfigMajAS::ChercherDerniereVersion(bool AForcerInterrogation)
{
  TypeVersion v;
  Service().ChercherDerniereVersionEx(AForcerInterrogation, v);
  return v;
}

bool TFrameConfigMajAS::VersionDisponible(const TypeVersion& AVersion) { return Service().VersionDisponible(AVersion); }
void TFrameConfigMajAS::TelechargerVersion(const TypeVersion& AVersion) { Service().TelechargerVersion(AVersion); }
std::int32_t TFrameConfigMajAS::NombreAutresClientsDeMemeExecutable() { return Service().NombreAutresClientsDeMemeExecutable(); }
void TFrameConfigMajAS::InstallerVersion(const TypeVersion& AVersion) { Service().InstallerVersion(AVersion); }
bool TFrameConfigMajAS::DroitDEcrireDans(const std::string& ACheminUnc) { return Service().DroitDEcrireDans(ACheminUnc); }

std::string TFrameConfigMajAS::GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal)
{
  return Service().GetJournal(ACategories, AIndiceJournal);
}

bool TFrameConfigMajAS::ArretPossible(std::string& ARaisonRefus) { return Service().ArretPossiblePourDemandeMaj(ARaisonRefus); }

bool TFrameConfigMajAS::MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp,
                                      TypeVersion& AVersion, std::int32_t& ANbSecondesAvantMaj,
                                      TypeNatureDelaiAvantMaj& ANatureDelai)
{
  return Service().MajProgrammee(AProduit, AGenreApp, AVersion, ANbSecondesAvantMaj, ANatureDelai);
}

TRef<IDOMDocument> TFrameConfigMajAS::GetDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal)
{
  return ChargerDocumentDom(GetJournal(ACategories, AIndiceJournal));
}

void TFrameConfigMajAS::LireDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                                           TSuiteDocumentJournal ASuite)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::GetJournal,
                         std::span<const std::string>(ACategories.data(), ACategories.size()), AIndiceJournal)
      .Puis(SuiteTexteVersDocument(std::move(ASuite)));
}

// --- the search for updates, without waiting ----------------------------------------------
// The steps of the graphic client's search (the relay's latest version asked anew, its
// offer, the download, the other processes, the install), each call's completion leading to
// the next, with the same prompts in between.

void TFrameConfigMajAS::Echouer(const std::exception_ptr& AErreur)
{
  auto* client = dynamic_cast<TClientSvcMajGraphique*>(FClientGraphique.get());
  try
  {
    std::rethrow_exception(AErreur);
  }
  catch (const EAbort&)
  {
  }
  catch (const std::exception& e)
  {
    if (client) client->SignalerEchec(e);
  }
  AfficherMeilleureVersion();
}

void TFrameConfigMajAS::RechercherMiseAJour()
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::ChercherDerniereVersionEx, true, TypeVersion{})
      .Puis(PourEcran(this, [this](TReponseAppel<void, bool, TypeVersion>& R) {
        if (!R.Reussi())
        {
          Echouer(R.Erreur());
          return;
        }
        const TypeVersion trouvee = R.Valeur<1>();
        FEntite->Etat()
            .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::SetMeilleureVersion, trouvee)
            .Puis(PourEcran(this, [this, trouvee](TReponseAppel<void, TypeVersion>& S) {
              if (!S.Reussi())
              {
                Echouer(S.Erreur());
                return;
              }
              FMeilleureVersion = trouvee;
              TRef<IInformationApplication> info = GetInformationApplication();
              if (info && trouvee > info->Version())
              {
                ProposerVersion(trouvee);
                return;
              }
              if (auto* client = dynamic_cast<TClientSvcMajGraphique*>(FClientGraphique.get()))
                client->Informer(LoadResString(ClientSvcMajGraphique_RS_DejaDerniereVersion));
              AfficherMeilleureVersion();
            }));
      }));
}

void TFrameConfigMajAS::ProposerVersion(const TypeVersion& AVersion)
{
  FEntite->Etat()
      .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::VersionDisponible, AVersion)
      .Puis(PourEcran(this, [this, AVersion](TReponseAppel<bool, TypeVersion>& D) {
        if (!D.Reussi())
        {
          Echouer(D.Erreur());
          return;
        }
        const bool disponible = D.Resultat();
        FEntite->Etat()
            .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::ArretPossiblePourDemandeMaj, std::string())
            .Puis(PourEcran(this, [this, AVersion, disponible](TReponseAppel<bool, std::string>& A) {
              if (!A.Reussi())
              {
                Echouer(A.Erreur());
                return;
              }
              if (!A.Resultat())
              {
                Echouer(ExceptionDe(Exception(A.Valeur<0>())));
                return;
              }
              auto* client = dynamic_cast<TClientSvcMajGraphique*>(FClientGraphique.get());
              if (client && client->Confirmer(LoadResString(disponible ? ClientSvcMajGraphique_RS_VersionDisponible
                                                                       : ClientSvcMajGraphique_RS_TelechargerEtInstaller)))
              {
                Installer(AVersion, disponible);
                return;
              }
              AfficherMeilleureVersion();
            }));
      }));
}

void TFrameConfigMajAS::Installer(const TypeVersion& AVersion, bool ADisponible)
{
  TEtatServeurAdministre& etat = FEntite->Etat();
  auto installer = [this, AVersion] {
    FEntite->Etat()
        .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::InstallerVersion, AVersion)
        .Puis(PourEcran(this, [this](TReponseAppel<void, TypeVersion>& I) {
          if (!I.Reussi())
          {
            Echouer(I.Erreur());
            return;
          }
          AfficherMeilleureVersion();
        }));
  };
  auto autres = [this, installer] {
    FEntite->Etat()
        .Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::NombreAutresClientsDeMemeExecutable)
        .Puis(PourEcran(this, [this, installer](TReponseAppel<std::int32_t>& N) {
          if (!N.Reussi())
          {
            Echouer(N.Erreur());
            return;
          }
          auto* client = dynamic_cast<TClientSvcMajGraphique*>(FClientGraphique.get());
          TRef<IInformationApplication> info = GetInformationApplication();
          if (N.Resultat() != 0 &&
              !(client && client->Confirmer(Format(LoadResString(ClientSvcMajGraphique_RS_PlusieursProcessus_S),
                                                   {info ? info->NomApplication() : std::string()}))))
          {
            AfficherMeilleureVersion();
            return;
          }
          installer();
        }));
  };
  if (ADisponible)
  {
    autres();
    return;
  }
  etat.Appeler<TServiceConfigMaj>(TypeSujetServeur::MiseAJour, &TServiceConfigMaj::TelechargerVersion, AVersion)
      .Puis(PourEcran(this, [this, autres](TReponseAppel<void, TypeVersion>& T) {
        if (!T.Reussi())
        {
          Echouer(T.Erreur());
          return;
        }
        autres();
      }));
}

// ---------------------------------------------------------------------------
TKVSkinFrame* TInstanciateurConfigMajAS::Instancier(QWidget* AOwner)
{
  return new TFrameConfigMajAS(AOwner, dynamic_cast<TGestionServeurAdministre*>(Entite()));
}

KV_CLASSE_IMPL(TFrameConfigMajAS)
KV_CLASSE_IMPL(TInstanciateurConfigMajAS)

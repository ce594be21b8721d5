/*
 * Gives access to the mail settings through two replaceable strategies, one for the sender
 * accounts and one for the server configuration. Every configuration read or written here through
 * the storage also passes through MettreAJourCache, which moves the change number when the content
 * differs from the last one seen. The token refresh is left to a service: the storage asks it for
 * a state, remembers that state and, on request, blocks on a wait condition until the running
 * request ends. Destruction follows the same path, stopping the service first and then waiting for
 * its thread.
 */
#include "framework/mail/StockageParametresInternet.h"

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/core/Exceptions.h"
#include "framework/mail/I_EditeurParametresEMails.h"
#include "framework/mail/I_GestionnaireMethodeEnvoiEMail.h"
#include "framework/mail/StrategiesParametresSMTPRegistre.h"
#include "framework/mail/StrategiesParametresSMTPXCFG.h"

KV_CLASSE_IMPL(TConditionFinDAttenteMajJetonsOAuthSmtp)
KV_CLASSE_IMPL(TStockageParametresInternet)

TConditionFinDAttenteMajJetonsOAuthSmtp::TConditionFinDAttenteMajJetonsOAuthSmtp(
    IServiceKovalinActualisationJetonsOAuthSmtp* AService, bool AAnnulable)
    : TObjetInterfacable(true), FService(AService), FAnnulable(AAnnulable)
{
}

// The activity is sampled before the stop request, and stopping does not cut a running request
// short. An application stop therefore does not end the wait by itself: a later call must first
// find the service inactive.
bool TConditionFinDAttenteMajJetonsOAuthSmtp::FinDAttente(bool AArretApplication, bool)
{
  const bool actif = FService->GetActif();
  if (AArretApplication && FAnnulable)
  {
    FService->Arreter();
    // Cleared so that Arreter is called once per condition, however often the wait polls it.
    FAnnulable = false;
  }
  return !actif;
}

// ---------------------------------------------------------------------------

TStockageParametresInternet::TStockageParametresInternet(std::uint8_t AGenre, std::uint8_t AOptions,
                                                         IDossierSpecial* ADossierSpecial,
                                                         IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
                                                         IListePersistanceParametresApplicatif* AListe,
                                                         IInterface* ASource, TypeHorlogeJetonsOAuth AHorloge)
    : TObjetInterfacable(true),
      FGenre(AGenre),
      FOptions(AOptions),
      FSource(ASource),
      FSessions(ASessions),
      FAttente(AAttente),
      FDossierSpecial(ADossierSpecial),
      FListe(AListe)
{
  // Built in the body because the factories read FGenre, FSource, FDossierSpecial and FListe. The
  // strategy members are declared before those, so in the initialiser list they would be built
  // from members not yet set.
  FStrategieConfig = StrategieConfigParDefaut();
  FStrategieComptes = StrategieComptesParDefaut();
  FServiceActualisation = CreerServiceActualisationJetonsOAuthSmtp(std::move(AHorloge));
}

TStockageParametresInternet::~TStockageParametresInternet()
{
  if (FServiceActualisation && FServiceActualisation->GetActif())
  {
    // The request's answer would go to a storage that is going away.
    FServiceActualisation->Arreter();
    // Not cancellable, since the service has just been stopped and only the end of its request is
    // still awaited.
    TRef<IConditionFinDAttente> condition(
        NouveauRef<TConditionFinDAttenteMajJetonsOAuthSmtp>(FServiceActualisation.get(), false).get());
    if (FAttente)
      FAttente->Attendre(condition.get(), 0);
    else
      FServiceActualisation->SetActif(false);  // no wait service: the thread is joined here
  }
  FServiceActualisation = nullptr;
}

TRef<IStrategieConfigSmtp> TStockageParametresInternet::StrategieConfigParDefaut()
{
  if (FGenre == GENRE_STOCKAGE_INTERNET_FICHIER)
    return TRef<IStrategieConfigSmtp>(
        NouveauRef<TStrategieConfigSMTPXCFG>(FSource.get(), FDossierSpecial.get(), FListe.get()).get());
  if (FGenre == GENRE_STOCKAGE_INTERNET_REGISTRE)
    return TRef<IStrategieConfigSmtp>(NouveauRef<TStrategieConfigSmtpRegistre>().get());
  // Another kind has no strategy of its own: one must be supplied through the setters before any
  // read or write.
  return nullptr;
}

TRef<IStrategieComptesExpediteur> TStockageParametresInternet::StrategieComptesParDefaut()
{
  if (FGenre == GENRE_STOCKAGE_INTERNET_FICHIER)
    return TRef<IStrategieComptesExpediteur>(
        NouveauRef<TStrategieComptesExpediteurXCFG>(FSource.get(), FDossierSpecial.get(), FListe.get()).get());
  if (FGenre == GENRE_STOCKAGE_INTERNET_REGISTRE)
    return TRef<IStrategieComptesExpediteur>(NouveauRef<TStrategieComptesExpediteurRegistre>().get());
  return nullptr;
}

TypeParametresEmail TStockageParametresInternet::GetParametresEmail()
{
  // One snapshot serves both checks and all three components, so they cannot come from different
  // states of the settings.
  const TypeParametresSmtp parametres = LireParametresSmtp();
  if (parametres.ParametresIncomplets()) throw EAbort(LoadResString(ParametresInternet_RS_ParametresSmtpIncomplets));
  if (parametres.JetonsOAuthAMettreAJour()) throw Exception(ParametresInternet_RS_MajNecessaireJetonsOAuthSmtp);
  TypeParametresEmail r;
  if (FGestionnaire)
  {
    FGestionnaire->CreerMethode(r.MethodeEnvoiEMail, parametres);
    FGestionnaire->CreerConvertisseurEMail(r.ConvertisseurEMail, parametres);
    FGestionnaire->CreerProtection(r.ProtectionEnvoi, parametres);
  }
  return r;
}

TypeParametresSmtp TStockageParametresInternet::LireParametresSmtp()
{
  TypeParametresSmtp p;
  p.ComptesExpediteur = LireComptesExpediteur();
  p.ConfigSmtp = LireConfigSmtp();
  return p;
}

void TStockageParametresInternet::EcrireParametresSmtp(const TypeParametresSmtp& AParametres)
{
  FStrategieComptes->Ecrire(AParametres.ComptesExpediteur);
  EcrireConfigSmtp(AParametres.ConfigSmtp);
}

TypeInfoExpediteurSmtp TStockageParametresInternet::GetInfoExpediteur()
{
  return FStrategieComptes->Lire().GetInfoExpediteur();
}

TypeComptesExpediteur TStockageParametresInternet::LireComptesExpediteur()
{
  TypeComptesExpediteur comptes = FStrategieComptes->Lire();
  // Only the returned value is changed, not the stored one. With options 6 (2 + 4) the mask gives
  // 4 and the flag is forced; with 2 it gives 0 and the stored flag stands.
  if (FOptions & OPT_STOCKAGE_INTERNET_SANS_ENVOI_SERVEUR) comptes.EnvoyerSurLeServeur = false;
  return comptes;
}

void TStockageParametresInternet::EcrireComptesExpediteur(const TypeComptesExpediteur& AComptes)
{
  FStrategieComptes->Ecrire(AComptes);
  // Comes after the write, so a write that throws is not announced.
  if (FNotificationEcriture) FNotificationEcriture->SurEcritureComptes();
}

TypeConfigSmtp TStockageParametresInternet::LireConfigSmtp()
{
  TypeConfigSmtp config = FStrategieConfig->Lire();
  // Reads count too: a change made to the stored settings by something else is noticed at the next
  // read.
  MettreAJourCache(config);
  return config;
}

void TStockageParametresInternet::EcrireConfigSmtp(const TypeConfigSmtp& AConfig)
{
  FStrategieConfig->Ecrire(AConfig);
  // Reached only when the write succeeded; after an exception the number and the cache still
  // describe the previous configuration.
  MettreAJourCache(AConfig);
}

void TStockageParametresInternet::MettreAJourCache(const TypeConfigSmtp& AConfig)
{
  // Number 0 means that nothing was seen yet, so the first configuration counts even if it equals
  // the empty cache. A first read gives 1, the same content again leaves 1, and a changed server
  // name gives 2.
  if (FNumeroModification != 0 && AConfig.Equals(FCacheConfig)) return;
  ++FNumeroModification;
  FCacheConfig = AConfig.Dupliquer();
}

void TStockageParametresInternet::SetStrategieComptesExpediteur(IStrategieComptesExpediteur* AStrategie)
{
  FStrategieComptes = AStrategie ? TRef<IStrategieComptesExpediteur>(AStrategie) : StrategieComptesParDefaut();
}

void TStockageParametresInternet::SetStrategieConfigSmtp(IStrategieConfigSmtp* AStrategie)
{
  // Nothing is read here; if the new strategy holds another configuration, the change number moves
  // at the next read.
  FStrategieConfig = AStrategie ? TRef<IStrategieConfigSmtp>(AStrategie) : StrategieConfigParDefaut();
}

void TStockageParametresInternet::SetNotificationEcritureComptes(INotificationEcritureComptesExpediteur* ANotification)
{
  FNotificationEcriture = ANotification;
}

TRef<IGestionnaireMethodeEnvoiEMail> TStockageParametresInternet::GetGestionnaireMethodeEnvoi() { return FGestionnaire; }

void TStockageParametresInternet::SetGestionnaireMethodeEnvoi(IGestionnaireMethodeEnvoiEMail* AGestionnaire)
{
  FGestionnaire = AGestionnaire;
}

TRef<IEditeurParametresEMails> TStockageParametresInternet::GetEditeurParametres() { return FEditeur; }

void TStockageParametresInternet::SetEditeurParametres(IEditeurParametresEMails* AEditeur) { FEditeur = AEditeur; }

TypeEtatJetonsOAuthSmtp TStockageParametresInternet::MettreAJourJetonsOAuth(bool AAttendre)
{
  TRef<IStockageParametresInternet> moi(this);  // the service keeps it during its request
  TypeEtatJetonsOAuthSmtp etat = FServiceActualisation->VerifierJetons(this, FSessions.get());
  FEtatMajJetons = etat;
  // Asked again after each wait, because the check may itself start another refresh. Once the
  // condition has stopped the service no request starts any more, which ends the loop. Without a
  // wait service the loop is skipped and the running state is returned as it is.
  while (AAttendre && etat == ejoActualisationEnCours && FAttente)
  {
    TRef<IConditionFinDAttente> condition(
        NouveauRef<TConditionFinDAttenteMajJetonsOAuthSmtp>(FServiceActualisation.get(), true).get());
    FAttente->Attendre(condition.get(), 0);
    etat = FServiceActualisation->VerifierJetons(this, FSessions.get());
    // Stored at each pass, so that GetEtatMajJetons also answers correctly to code that runs
    // during a wait.
    FEtatMajJetons = etat;
  }
  return etat;
}

#include "console/servers/LoginServeurAdministre.h"

#include <iterator>

#include "console/servers/DlgVerificationMDP.h"
#include "console/servers/FicheCreationNouvelUtilisateur.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/shell/I_VerrouillageAdministration.h"
#include "framework/administration/I_ServiceASGestionUtilisateurs.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/DonneesAnnexesComposees.h"

namespace
{
constexpr int TENTATIVES_MAX = 3;

void PrendreJeton(const TypeCanalLoginAS& ACanal, const TGUID& AJeton)
{
  if (ACanal.MemorisationJeton) ACanal.MemorisationJeton->AffecterJeton(AJeton);
}
}  // namespace

TypeResultatLoginAS DecoderReponseAuthentificationAS(const TypeCanalLoginAS& ACanal, IChiffreur* AChiffreur, const TBytes& AReponse)
{
  TBytes clair;
  TypeReponseAuthentificationASUtilisateur reponse;
  if (!AChiffreur->TenterDechiffrer(AReponse, clair) || !LireReponseAuthentificationEnBytes(clair, reponse))
    throw Exception(LoadResString(GestionServeurAdministre_RS_ServeurCompromis));
  if (ACanal.ActiverChiffrement) ACanal.ActiverChiffrement(reponse.SecretChiffrement);
  TypeResultatLoginAS r;
  r.IdentUtilisateur = reponse.IdentUtilisateur;
  r.NecessiteCreationSuperAdministrateur = reponse.NecessiteCreationSuperAdministrateur;
  return r;
}

TypeResultatLoginAS LoguerAvecMotDePasseAS(const TypeCanalLoginAS& ACanal, const std::string& ALogin, const std::string& AMotDePasse)
{
  IServiceASAuthentification* service = ACanal.Service.get();
  TBytes opaque = service->InitialiserLogin();
  if (opaque.empty()) throw Exception(LoadResString(GestionServeurAdministre_RS_DemandeAuthentificationRejetee));
  const TypeLoginChiffre login = TypeLoginChiffre::Create(ALogin);
  const TypeReponseIdentificationUtilisateur identification =
      service->IdentifierUtilisateur(opaque, CreerChiffreurDefiIdentification(login)->Chiffrer(opaque));
  const TypeMotDePasseChiffre empreinte = CalculerEmpreinteMotDePasseLogin(
      TypeMotDePasseChiffre::Create(AMotDePasse), TypeMotDePasseChiffre::CreateHexa(identification.AleaPourEmpreinteMotDePasse),
      !identification.ModeComparaisonMotDePasse.EstVide());
  TRef<IChiffreur> defi = CreerChiffreurDefiAuthentification(login, identification.ModeComparaisonLogin, empreinte);
  const TBytes reponse = service->AuthentifierUtilisateur(opaque, defi->Chiffrer(opaque));
  if (reponse.empty()) throw ESAEchecAuthentification::Creer();
  TypeResultatLoginAS r = DecoderReponseAuthentificationAS(ACanal, defi.get(), reponse);
  std::string refus;
  if (!service->SeLoguer(opaque, r.Jeton, refus)) throw ESAEchecAuthentification::Creer(refus);
  PrendreJeton(ACanal, r.Jeton);
  return r;
}

bool AuthentificationNecessaireAS(const TypeCanalLoginAS& ACanal, bool ACasHeberge, TypeResultatLoginAS& AResultat)
{
  if (!ACanal.Service) return false;
  try
  {
    TBytes opaque;
    const TBytes reponse = ACanal.Service->AuthentificationNecessaire(ACasHeberge, opaque);
    if (reponse.empty()) return true;
    const TBytes cle = ACanal.CleReponse.size() == 16 ? ACanal.CleReponse
                                                      : TBytes(std::begin(cCleReponseAuthentificationParDefaut),
                                                               std::end(cCleReponseAuthentificationParDefaut));
    TypeResultatLoginAS r = DecoderReponseAuthentificationAS(ACanal, CreerChiffreurAesCbc(cle).get(), reponse);
    std::string refus;
    if (!ACanal.Service->SeLoguer(opaque, r.Jeton, refus))
    {
      SignalerErreurSimpleSansTitre(refus);
      return true;
    }
    PrendreJeton(ACanal, r.Jeton);
    AResultat = r;
    return false;
  }
  catch (const std::exception&)
  {
    // The password dialog follows, where a real failure shows.
    return true;
  }
}

TBytes CleReponseAuthentificationConsole()
{
  TRef<IListePersistanceParametresApplicatif> liste;
  if (!TSingletonDictionnaireExtensions::TryGetExtension(liste) || !liste) return {};
  TRef<IPersistanceParametresApplicatif> persistance = liste->Persistance(NDS_Application);
  return LireCleReponseAuthentification(persistance.get());
}

// --- the entity's unlock --------------------------------------------------

namespace
{
TypeCanalLoginAS CanalDe(TGestionServeurAdministreSignale& AGestion)
{
  TypeCanalLoginAS canal;
  AGestion.TryGetService(canal.Service);
  canal.ActiverChiffrement = [&AGestion](const TBytes& ASecret) {
    ActiverChiffrementCanalOrigine(AGestion.InterlocuteurServeur(), ASecret);
  };
  canal.MemorisationJeton = AGestion.MemorisationJeton();
  canal.CleReponse = CleReponseAuthentificationConsole();
  return canal;
}

template <class F>
void NotifierLogin(TGestionServeurAdministre& AGestion, F&& AAppel)
{
  AGestion.AbonnesLogin().Notifier(std::forward<F>(AAppel));
}
}  // namespace

bool TGestionServeurAdministreSignale::Deverrouiller()
{
  const bool etaitVerrouille = Verrouille();
  bool reussi = !etaitVerrouille;
  bool creerSuperAdministrateur = false;
  TypeLoginChiffre loginSaisi;
  TypeResultatLoginAS resultat;
  if (etaitVerrouille)
  {
    bool casHeberge = false;
    if (ModeDeverrouillageSpecial() == MDSH_Kovalin)
      casHeberge = QuestionMessageSimple(LoadResString(GestionServeurAdministre_RS_DeverrouillerIU),
                                         LoadResString(GestionServeurAdministre_RS_SpecialHebergement)) == RMS_Oui;
    const TypeCanalLoginAS canal = CanalDe(*this);
    if (!AuthentificationNecessaireAS(canal, casHeberge, resultat))
    {
      reussi = true;
      creerSuperAdministrateur = CreationSuperAdministrateurProposee() && !casHeberge;
    }
    else
    {
      int echecs = 0;
      while (!reussi && echecs < TENTATIVES_MAX)
      {
        std::string login, motDePasse;
        if (!DemanderIdentification({}, {}, DernierLogin().FValeurChiffree.empty() ? std::string() : DernierLogin().Valeur(), login,
                                    motDePasse)) break;
        SetDernierLogin(TypeLoginChiffre::Create(login));
        try
        {
          resultat = LoguerAvecMotDePasseAS(canal, login, motDePasse);
          MemoriserIdentifiants(TypeLoginChiffre::Create(login), TypeMotDePasseChiffre::Create(motDePasse));
          loginSaisi = TypeLoginChiffre::Create(login);
          reussi = true;
        }
        catch (const ESAEchecAuthentification& E)
        {
          ++echecs;
          SignalerErreurSimpleSansTitre(E.what());
        }
        catch (const std::exception& E)
        {
          // Refusals for a while, an unauthentic server, a lost channel: not the user's fault.
          SignalerErreurSimpleSansTitre(E.what());
        }
      }
    }
  }
  if (reussi && etaitVerrouille)
  {
    NotifierLogin(*this, [&](IAbonneEvenementLoginServeurAdministre& A) {
      A.SurReussiteLogin(loginSaisi, resultat.Jeton, resultat.IdentUtilisateur);
    });
    if (creerSuperAdministrateur)
    {
      TypeLoginChiffre cree;
      if (!CreerPremierSuperAdministrateur(cree))
      {
        Verrouillage()->AppliquerEtat(true);
        return false;
      }
      std::uint32_t ident = 0;
      RetablirSession(ident, true);
      SetDernierLogin(cree);
      loginSaisi = cree;
    }
  }
  if (!reussi) return false;
  NotifierLogin(*this, [&](IAbonneEvenementLoginServeurAdministre& A) { A.SurMemorisationLogin(loginSaisi); });
  Verrouillage()->SetVerrouille(false);
  return true;
}

void TGestionServeurAdministreSignale::RetablirSession(std::uint32_t& AIdentUtilisateur, bool ANotifier)
{
  TypeLoginChiffre login;
  TypeMotDePasseChiffre motDePasse;
  if (!ExtraireIdentifiants(login, motDePasse))
  {
    Verrouillage()->AppliquerEtat(true);
    return;
  }
  SetActualisationActive(false);
  if (MemorisationJeton()) MemorisationJeton()->EffacerJeton();
  GestionSessions().FermerSessionCouranteDeClient();
  bool echec = false;
  try
  {
    const TypeResultatLoginAS r = LoguerAvecMotDePasseAS(CanalDe(*this), login.Valeur(), motDePasse.Valeur());
    AIdentUtilisateur = r.IdentUtilisateur;
    if (ANotifier)
      NotifierLogin(*this, [&](IAbonneEvenementLoginServeurAdministre& A) { A.SurReussiteLogin(login, r.Jeton, r.IdentUtilisateur); });
  }
  catch (const std::exception&)
  {
    // Silent by design: the entity locks again and the next unlock asks.
    echec = true;
  }
  SetActualisationActive(true);
  if (echec) Verrouillage()->AppliquerEtat(true);
}

bool TGestionServeurAdministreSignale::CreerPremierSuperAdministrateur(TypeLoginChiffre& ALogin)
{
  TRef<IServiceASGestionUtilisateurs> service = GetService<IServiceASGestionUtilisateurs>();
  std::int32_t tailleMin = 0;
  TypeOptionsGenerationMotDePasse options;
  service->RecupererOptionsGenerationMotDePasse(tailleMin, options);
  std::string nom, prenom;
  TypeLoginChiffre login = TypeLoginChiffre::Create({});
  TypeMotDePasseChiffre motDePasse = TypeMotDePasseChiffre::Create({});
  for (;;)
  {
    if (!SaisirNouvelUtilisateur(LoadResString(GestionServeurAdministre_RS_TitreNouvelUser),
                                 LoadResString(GestionServeurAdministre_RS_Explication), options, tailleMin,
                                 InformationApplicationServeur(), nom, prenom, login, motDePasse))
      return false;
    try
    {
      service->CreerPremierSuperAdministrateur(nom, prenom, login, motDePasse);
      MemoriserIdentifiants(login, motDePasse);
      ALogin = login;
      return true;
    }
    catch (const std::exception& E)
    {
      SignalerErreurSimpleSansTitre(E.what());
    }
  }
}

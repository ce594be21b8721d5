#include "relay/login/ServiceASAuthentification.h"

#include <errno.h>
#include <syslog.h>

#include <cstring>

#include <pugixml.hpp>

#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Chaines.h"
#include "framework/core/Dates.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/OctetsLE.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/transport/Chiffrement.h"
#include "platform/core/JournalSysteme.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "relay/login/ServicesServeurPrincipal.h"
#include "relay/security/BlacklistageAdminServeur.h"
#include "relay/security/JetonsLogin.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"
#include "relay/users/Utilisateurs.h"

KV_CLASSE_IMPL(TServiceASAuthentification)
KV_CLASSE_IMPL(TServiceASAuthentificationAsync)

namespace
{
constexpr std::size_t TAILLE_BLOC = 72;
constexpr std::int64_t VALIDITE_BLOC_MS = 10000;
// The main server's services: the endpoint of mask 8, else one reached through mask 4.
constexpr std::int32_t FONCTIONS_SERVICES_SERVEUR = 8;
constexpr std::int32_t FONCTIONS_PASSERELLE_SERVEUR = 4;

// The identity document of the first remote endpoint on the caller's route, seen from
// here: the image of the program across the channel, whichever endpoint of that program
// sent the request.
TRef<IDOMDocument> InfoProtectionDistanteDItineraire(const TypeInfoItineraire& AItineraire)
{
  for (auto it = AItineraire.rbegin(); it != AItineraire.rend(); ++it)
    if (it->EstInterlocuteur && it->Interlocuteur && it->Interlocuteur->EstImage()) return it->Interlocuteur->GetInfoProtection();
  return nullptr;
}
}  // namespace


// ---------------------------------------------------------------------------

TServiceASAuthentification::TServiceASAuthentification(TListeProxiesServicesInvocables* AListe,
                                                       TypeCollaborateursAuthentificationConsole ACollaborateurs)
    : TServiceInvocable(AListe), FCollaborateurs(std::move(ACollaborateurs))
{
  // Drawn per instance: a block issued before a restart is never accepted after it.
  std::uint8_t cle[32], vecteur[16];
  GenererOctetsAleatoires(cle, sizeof cle);
  GenererOctetsAleatoires(vecteur, sizeof vecteur);
  FChiffreur = CreerChiffreurAesCbc(std::span<const std::uint8_t>(cle), std::span<const std::uint8_t>(vecteur));
  std::memset(cle, 0, sizeof cle);
  const TBytes cleReponse = FCollaborateurs.CleReponse.size() == 16
                                ? FCollaborateurs.CleReponse
                                : TBytes(std::begin(cCleReponseAuthentificationParDefaut), std::end(cCleReponseAuthentificationParDefaut));
  FChiffreurReponse = CreerChiffreurAesCbc(cleReponse);
}

TServiceASAuthentification::~TServiceASAuthentification() = default;

void TServiceASAuthentification::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceASAuthentification>());
  // No token exists before the dialogue ends.
  for (const char* m : {"AuthentificationNecessaire", "InitialiserLogin", "IdentifierUtilisateur", "AuthentifierUtilisateur",
                        "GetModeDeverrouillageSpecialHebergement", "BaseUtilisateursPrete"})
    d->TrouverMethode(m)->SetAutorisationsSpeciales(0x100);
  d->TrouverMethode("SeLoguer")->SetAutorisationsSpeciales(0x800000);
  RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), TYPES_CLIENT_AUTHENTIFICATION).get());
}

std::int64_t TServiceASAuthentification::Maintenant() const
{
  return FCollaborateurs.Horloge ? FCollaborateurs.Horloge() : TickCountActuel();
}

TXiUtilisateur* TServiceASAuthentification::Utilisateurs() const
{
  if (FCollaborateurs.TableUtilisateurs) return FCollaborateurs.TableUtilisateurs();
  if (!FCollaborateurs.GestionBaseUtilisateurs) return nullptr;
  TBaseXiUTI* base = FCollaborateurs.GestionBaseUtilisateurs->GetBaseXiUTI();
  return base ? base->Utilisateurs() : nullptr;
}

TRef<IInterlocuteur> TServiceASAuthentification::InterlocuteurServant(TGUID& ASource) const
{
  ASource = IdInterlocuteurSourceEchange();
  if (!ASource.EstNul() && FCollaborateurs.Interlocuteurs)
    for (const TRef<IInterlocuteur>& i : FCollaborateurs.Interlocuteurs())
      if (i && i->GetIdSourceCourante() == ASource) return i;
  throw Exception(LoadResString(UtilitaireInterlocuteursDistants_RS_IntermediaireIntrouvable));
}

void TServiceASAuthentification::BloquerAppelant()
{
  TGUID source;
  TRef<IInterlocuteur> i = InterlocuteurServant(source);
  i->BloquerSource(source, 0, LoadResString(ImplServiceASAuthentification_RS_ErreurProtocole));
}

void TServiceASAuthentification::SignalerResultat(const TGUID& AIdBlacklistage, bool AReussite)
{
  if (FCollaborateurs.Blacklistage) FCollaborateurs.Blacklistage->SignalerResultat(AIdBlacklistage, AReussite);
}

TBytes TServiceASAuthentification::SecretCanalAppelant()
{
  TGUID source;
  TRef<IInterlocuteur> i = InterlocuteurServant(source);
  TBytes secret;
  ActiverChiffrementCanalAppelant(i.get(), secret);
  return secret;
}

TBytes TServiceASAuthentification::EmettreDonneesOpaques(const TypeEtatLoginConsole& AEtat)
{
  std::uint8_t bloc[TAILLE_BLOC] = {};
  EcrireU64LE(bloc, static_cast<std::uint64_t>(Maintenant() + VALIDITE_BLOC_MS));
  AEtat.IdInterlocuteur.VersOctets(bloc + 8);
  AEtat.IdBlacklistage.VersOctets(bloc + 24);
  EcrireU32LE(bloc + 40, AEtat.NumeroUtilisateur);
  GenererOctetsAleatoires(bloc + 44, 24);
  return FChiffreur->ChiffrerTampon(bloc, sizeof bloc);
}

bool TServiceASAuthentification::DecoderDonneesOpaques(const TBytes& ADonnees, TypeEtatLoginConsole& AEtat)
{
  TBytes clair;
  if (ADonnees.empty() || !FChiffreur->TenterDechiffrer(ADonnees, clair) || clair.size() != TAILLE_BLOC) return false;
  TypeEtatLoginConsole e;
  e.Expiration = static_cast<std::int64_t>(LireU64LE(clair.data()));
  if (Maintenant() > e.Expiration) return false;
  e.IdInterlocuteur = TGUID::DepuisOctets(clair.data() + 8);
  e.IdBlacklistage = TGUID::DepuisOctets(clair.data() + 24);
  e.NumeroUtilisateur = LireU32LE(clair.data() + 40);
  AEtat = e;
  return true;
}

bool TServiceASAuthentification::LireBlocAppelant(const TBytes& ADonnees, TypeEtatLoginConsole& AEtat)
{
  if (DecoderDonneesOpaques(ADonnees, AEtat) && AEtat.IdInterlocuteur == IdInterlocuteurSourceEchange()) return true;
  BloquerAppelant();
  return false;
}

TBytes TServiceASAuthentification::PreparerDonneesOpaques(std::uint32_t ANumeroUtilisateur)
{
  TGUID source;
  TRef<IInterlocuteur> interlocuteur = InterlocuteurServant(source);
  const TypeInfoItineraire itineraire = interlocuteur->GetItineraire(source);
  const TRef<IDOMDocument> document = InfoProtectionDistanteDItineraire(itineraire);
  TGUID idBlacklistage;
  if (!TUtilitaireInfoProtection::TryGetIDBlackListage(document.get(), idBlacklistage))
  {
    BloquerAppelant();
    return {};
  }
  if (FCollaborateurs.Blacklistage &&
      !FCollaborateurs.Blacklistage->AutoriserTentative(idBlacklistage, itineraire))
    return {};
  return EmettreDonneesOpaques({0, source, idBlacklistage, ANumeroUtilisateur});
}

TBytes TServiceASAuthentification::InitialiserLogin() { return PreparerDonneesOpaques(0); }

TBytes TServiceASAuthentification::AuthentificationNecessaire(bool ACasHeberge, TBytes& ADonneesOpaques)
{
  ADonneesOpaques.clear();
  // No hosted unlock: a caller saying it is hosted would get a super-administrator's
  // session without password, on any channel.
  if (ACasHeberge) throw Exception(LoadResString(ImplServiceASAuthentification_RS_ClientNonHeberge));
  TXiUtilisateur* utilisateurs = Utilisateurs();
  if (!utilisateurs) return {};
  const std::vector<std::uint32_t> actifs = utilisateurs->ListeSuperAdministrateursActifs();
  if (!actifs.empty()) return {};
  // A base without password is opened only to a console of this machine.
  TGUID source;
  TRef<IInterlocuteur> interlocuteur = InterlocuteurServant(source);
  if ((interlocuteur->GetFonctions() & FCollaborateurs.FonctionsBaseOuverte) == 0) return {};
  TypeReponseAuthentificationASUtilisateur reponse;
  const std::uint32_t numero = FCollaborateurs.CreationPremierSuperAdministrateur ? NUMERO_PREMIER_SUPER_ADMINISTRATEUR
                                                                                 : NUMERO_BASE_SANS_SUPER_ADMINISTRATEUR;
  reponse.IdentUtilisateur = numero;
  reponse.NecessiteCreationSuperAdministrateur =
      FCollaborateurs.CreationPremierSuperAdministrateur && numero == NUMERO_PREMIER_SUPER_ADMINISTRATEUR;
  const TBytes bloc = PreparerDonneesOpaques(numero);
  if (bloc.empty()) return {};
  reponse.SecretChiffrement = SecretCanalAppelant();
  ADonneesOpaques = bloc;
  return FChiffreurReponse->Chiffrer(ReponseAuthentificationEnBytes(reponse));
}

TypeReponseIdentificationUtilisateur TServiceASAuthentification::IdentifierUtilisateur(TBytes& ADonneesOpaquesLogin,
                                                                                       const TBytes& AReponseDefiIdentification)
{
  TypeReponseIdentificationUtilisateur r;
  TypeEtatLoginConsole etat;
  if (!LireBlocAppelant(ADonneesOpaquesLogin, etat)) return r;
  if (etat.NumeroUtilisateur != 0)
  {
    BloquerAppelant();
    return r;
  }
  if (TXiUtilisateur* utilisateurs = Utilisateurs())
    for (std::uint32_t numero : utilisateurs->ListeNumeros())
    {
      TypeUtilisateur u;
      if (!utilisateurs->LireUtilisateur(numero, u)) continue;
      TBytes clair;
      try
      {
        TRef<IChiffreur> defi = CreerChiffreurDefiIdentification(u.SecretAuthentification.Login);
        if (!defi->TenterDechiffrer(AReponseDefiIdentification, clair) || clair != ADonneesOpaquesLogin) continue;
      }
      catch (const std::exception&)
      {
        // A damaged login in one row must not keep the others out.
        SignalerExceptionCouranteJournalSysteme("Identification d'un administrateur");
        continue;
      }
      if (u.SecretAuthentification.EstUnMotDePasseVide()) break;
      etat.NumeroUtilisateur = numero;
      ADonneesOpaquesLogin = EmettreDonneesOpaques(etat);
      r.ModeComparaisonLogin = u.SecretAuthentification.Login.FModeComparaison;
      r.ModeComparaisonMotDePasse = u.SecretAuthentification.GetModeComparaisonMotDePasse();
      r.AleaPourEmpreinteMotDePasse = u.SecretAuthentification.GetAlea().EnHexa();
      return r;
    }
  // Unknown login, or one without password: an answer of the same shape, and a failure.
  etat.NumeroUtilisateur = 0;
  ADonneesOpaquesLogin = EmettreDonneesOpaques(etat);
  r.ModeComparaisonLogin = TCompareOptions{coIgnoreCase};
  r.ModeComparaisonMotDePasse = TCompareOptions{};
  r.AleaPourEmpreinteMotDePasse = TypeMotDePasseChiffre::Create(TKVFactoryGUID::NouveauGUID().ToString()).EnHexa();
  SignalerResultat(etat.IdBlacklistage, false);
  return r;
}

TBytes TServiceASAuthentification::AuthentifierUtilisateur(TBytes& ADonneesOpaquesLogin, const TBytes& AReponseDefiAuthentification)
{
  TypeEtatLoginConsole etat;
  if (!LireBlocAppelant(ADonneesOpaquesLogin, etat)) return {};
  if (etat.NumeroUtilisateur == 0) return {};
  TBytes resultat;
  TXiUtilisateur* utilisateurs = Utilisateurs();
  TypeUtilisateur u;
  if (utilisateurs && etat.NumeroUtilisateur != NUMERO_BASE_SANS_SUPER_ADMINISTRATEUR &&
      etat.NumeroUtilisateur != NUMERO_PREMIER_SUPER_ADMINISTRATEUR && utilisateurs->LireUtilisateur(etat.NumeroUtilisateur, u))
  {
    const TypeLoginChiffre& login = u.SecretAuthentification.Login;
    TRef<IChiffreur> defi =
        CreerChiffreurDefiAuthentification(login, login.FModeComparaison, u.SecretAuthentification.GetEmpreinteNumerique());
    TBytes clair;
    if (defi->TenterDechiffrer(AReponseDefiAuthentification, clair) && clair == ADonneesOpaquesLogin)
    {
      TypeReponseAuthentificationASUtilisateur reponse;
      reponse.IdentUtilisateur = u.Ident;
      reponse.SecretChiffrement = SecretCanalAppelant();
      resultat = defi->Chiffrer(ReponseAuthentificationEnBytes(reponse));
      ADonneesOpaquesLogin = EmettreDonneesOpaques(etat);
    }
  }
  SignalerResultat(etat.IdBlacklistage, !resultat.empty());
  return resultat;
}

bool TServiceASAuthentification::SeLoguer(const TBytes& ADonneesOpaquesLogin, TGUID& AJetonObtenu, std::string& AMessageRefus)
{
  AJetonObtenu = TGUID{};
  AMessageRefus.clear();
  TypeEtatLoginConsole etat;
  if (!LireBlocAppelant(ADonneesOpaquesLogin, etat)) return false;
  std::uint32_t ident = etat.NumeroUtilisateur;
  if (ident == 0)
  {
    // No user identified: nobody logs in without a checked password.
    AMessageRefus = LoadResString(ServiceASAuthentification_RS_ErreurAuthentification);
    return false;
  }
  if (ident != NUMERO_BASE_SANS_SUPER_ADMINISTRATEUR && ident != NUMERO_PREMIER_SUPER_ADMINISTRATEUR)
  {
    TXiUtilisateur* utilisateurs = Utilisateurs();
    TypeUtilisateur u;
    if (!utilisateurs || !utilisateurs->LireUtilisateur(ident, u))
    {
      AMessageRefus = LoadResString(ServiceASAuthentification_RS_ErreurAuthentification);
      return false;
    }
    if (TXiUtilisateur::EstConnexionInterdite(u))
    {
      AMessageRefus = LoadResString(Type_ResultatReponseLogin_RS_UtilisateurDesactiveClient);
      return false;
    }
    if (FCollaborateurs.ModeLogin == MODE_LOGIN_SUPER_ADMINISTRATEURS && !TXiUtilisateur::EstSuperAdministrateur(u))
    {
      AMessageRefus = LoadResString(ImplServiceASAuthentification_RS_UtilisateurAvecDroitsInsuffisants);
      return false;
    }
    ident = u.Ident;
  }
  return OuvrirSessionConsole(ident, AJetonObtenu);
}

bool TServiceASAuthentification::OuvrirSessionConsole(std::uint32_t AIdent, TGUID& AJeton)
{
  TGUID source;
  TRef<IInterlocuteur> interlocuteur = InterlocuteurServant(source);
  TypeOptionsLancementExecutable options;
  TRef<IInformationApplication> appli =
      TUtilitaireInfoProtection::LireInfoApp(InfoProtectionDistanteDItineraire(interlocuteur->GetItineraire(source)).get(), options);
  const TypeProduitKovalin produit = appli->Produit();
  const TypeGenreApplicationKovalin genre = appli->GenreApplication();
  const TypeVersion version = appli->Version();

  // The main server gives the token when it can; otherwise it is drawn here.
  TGUID jeton{};
  bool jetonLocal = true;
  if (TRef<IInterlocuteur> serveur = TryGetInterlocuteurAccessible(FONCTIONS_SERVICES_SERVEUR, FONCTIONS_PASSERELLE_SERVEUR))
    if (TRef<IServiceLoginKovalin> login = serveur->GetListeProxies().TryService<IServiceLoginKovalin>())
    {
      try
      {
        const bool creerSession = !TryGetInterlocuteurPublie(FONCTIONS_SERVICES_SERVEUR);
        login->GetJetonLogin(gsClientExecutable, produit, genre, version, DemandeModif, AutoriseModif, 0, AIdent, PL_Kovalin,
                             ML_ModeAdministratif, true, creerSession, std::string(), jeton);
        jetonLocal = jeton.EstNul();
      }
      catch (const std::exception&)
      {
        SignalerExceptionCouranteJournalSysteme("Jeton de la console demandé au serveur principal");
        jeton = TGUID{};
      }
    }
  FCollaborateurs.GestionJetons->CreerJeton(source, interlocuteur.get(), DemandeModif, AutoriseModif, 0, AIdent, PL_Kovalin,
                                            jetonLocal, jeton);
  FCollaborateurs.GestionSessions->CreerSessionClientExecutable(produit, genre, version, std::string(), false, TGUID{}, false, jeton,
                                                                source, interlocuteur.get(), DemandeModif, AutoriseModif, 0,
                                                                AIdent, PL_Kovalin, ML_ModeAdministratif, false);
  AJeton = jeton;
  return true;
}

TypeModeDeverrouillageSpecialHebergement TServiceASAuthentification::GetModeDeverrouillageSpecialHebergement()
{
  // The hosted unlock is not offered (AuthentificationNecessaire refuses it).
  return MDSH_Aucun;
}

TypeEtatBaseUtilisateurPrete TServiceASAuthentification::BaseUtilisateursPrete()
{
  if (!TryGetInterlocuteurAccessible(FONCTIONS_SERVICES_SERVEUR, FONCTIONS_PASSERELLE_SERVEUR)) return EBUP_NonConnecte;
  TXiUtilisateur* utilisateurs = Utilisateurs();
  return utilisateurs && utilisateurs->NombreArticles() > 0 ? EBUP_Prete : EBUP_EnAttente;
}

// ---------------------------------------------------------------------------

TServiceASAuthentificationAsync::TServiceASAuthentificationAsync(TListeProxiesServicesInvocables* AListe,
                                                                 std::function<std::vector<TRef<IInterlocuteur>>()> AInterlocuteurs,
                                                                 IGestionSessionsUtilisateurs* AGestionSessions)
    : TServiceInvocable(AListe), FInterlocuteurs(std::move(AInterlocuteurs)), FGestionSessions(AGestionSessions)
{
}

void TServiceASAuthentificationAsync::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceASAuthentificationAsync>());
  d->TrouverMethode("SeDeloguer")->SetAutorisationsSpeciales(0x100);
  RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), TYPES_CLIENT_AUTHENTIFICATION, true).get());
}

void TServiceASAuthentificationAsync::SeDeloguer()
{
  const TGUID source = IdInterlocuteurSourceEchange();
  TRef<IInterlocuteur> interlocuteur;
  if (!source.EstNul() && FInterlocuteurs)
    for (const TRef<IInterlocuteur>& i : FInterlocuteurs())
      if (i && i->GetIdSourceCourante() == source) interlocuteur = i;
  try
  {
    FGestionSessions->FermerSessionsInterlocuteur(source, interlocuteur.get(), {});
  }
  catch (const std::exception&)
  {
    SignalerExceptionCouranteJournalSysteme("Fermeture des sessions d'une console");
  }
  // Back to the default cipher: the next login draws a new channel secret.
  if (interlocuteur) TryDesactiverChiffrementCanalAppelant(interlocuteur.get());
}

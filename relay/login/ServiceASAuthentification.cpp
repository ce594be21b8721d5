#include "relay/login/ServiceASAuthentification.h"

#include <errno.h>
#include <syslog.h>

#include <algorithm>
#include <cstring>

#include <pugixml.hpp>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Chaines.h"
#include "framework/core/Dates.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/OctetsLE.h"
#include "framework/peers/AppelSansAttente.h"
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
// The fixed start that precedes the enciphered state in every block, and the bit of the
// state's reserved byte that marks a checked password.
constexpr std::size_t TAILLE_DEBUT_BLOC = 16;
constexpr std::uint8_t BLOC_AUTHENTIFIE = 1;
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

// A salt as a user's is stored (32 upper-case hexadecimal digits), from 16 bytes.
std::string TexteSel(const TypeEmpreinteSha256& AEmpreinte)
{
  TValeurEmpreinteMd5 octets;
  std::copy_n(AEmpreinte.Valeur.begin(), octets.size(), octets.begin());
  return EmpreinteMd5EnHexa(octets);
}
}  // namespace

// ---------------------------------------------------------------------------

TServiceASAuthentification::TServiceASAuthentification(TListeProxiesServicesInvocables* AListe,
                                                       TypeCollaborateursAuthentificationConsole ACollaborateurs)
    : TServiceInvocable(AListe),
      FCollaborateurs(std::move(ACollaborateurs)),
      FEchecsComptes(FCollaborateurs.Journal.get(), FCollaborateurs.Horloge)
{
  const TypeEmpreinteSha256 debut = FCollaborateurs.Secret.Deriver("debut du bloc de login");
  FDebutBloc.assign(debut.Valeur.begin(), debut.Valeur.begin() + TAILLE_DEBUT_BLOC);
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

TRef<IInterlocuteur> TServiceASAuthentification::InterlocuteurServant(const TContexteAppel& AAppel, TGUID& ASource) const
{
  ASource = AAppel.IdSource;
  // Only a call a console's endpoint serves has a caller to answer on its channel.
  if (!ASource.EstNul() && AAppel.Interlocuteur && FCollaborateurs.Interlocuteurs)
    for (const TRef<IInterlocuteur>& i : FCollaborateurs.Interlocuteurs())
      if (i.get() == AAppel.Interlocuteur) return i;
  throw Exception(LoadResString(UtilitaireInterlocuteursDistants_RS_IntermediaireIntrouvable));
}

void TServiceASAuthentification::BloquerAppelant(const TContexteAppel& AAppel)
{
  TGUID source;
  TRef<IInterlocuteur> i = InterlocuteurServant(AAppel, source);
  i->BloquerSource(source, 0, LoadResString(ImplServiceASAuthentification_RS_ErreurProtocole));
}

void TServiceASAuthentification::SignalerResultat(const TGUID& AIdBlacklistage, bool AReussite, const std::string& ACompte)
{
  if (FCollaborateurs.Blacklistage) FCollaborateurs.Blacklistage->SignalerResultat(AIdBlacklistage, AReussite, ACompte);
}

TBytes TServiceASAuthentification::SecretCanalAppelant(const TContexteAppel& AAppel)
{
  TGUID source;
  TRef<IInterlocuteur> i = InterlocuteurServant(AAppel, source);
  TBytes secret;
  ActiverChiffrementCanalAppelant(AAppel, secret);
  return secret;
}

TBytes TServiceASAuthentification::EmettreDonneesOpaques(const TypeEtatLoginConsole& AEtat)
{
  std::uint8_t bloc[TAILLE_BLOC] = {};
  const std::int64_t expiration = Maintenant() + VALIDITE_BLOC_MS;
  EcrireU64LE(bloc, static_cast<std::uint64_t>(expiration));
  AEtat.IdInterlocuteur.VersOctets(bloc + 8);
  AEtat.IdBlacklistage.VersOctets(bloc + 24);
  EcrireU32LE(bloc + 40, AEtat.NumeroUtilisateur);
  GenererOctetsAleatoires(bloc + 44, 24);
  bloc[68] = AEtat.Authentifie ? BLOC_AUTHENTIFIE : 0;
  TypeBlocVivant& vivant = FBlocsVivants[AEtat.IdInterlocuteur];
  std::copy_n(bloc + 44, vivant.Alea.size(), vivant.Alea.begin());
  vivant.Expiration = expiration;
  TBytes r = FDebutBloc;
  const TBytes chiffre = FChiffreur->ChiffrerTampon(bloc, sizeof bloc);
  r.insert(r.end(), chiffre.begin(), chiffre.end());
  return r;
}

bool TServiceASAuthentification::DecoderDonneesOpaques(const TBytes& ADonnees, TypeEtatLoginConsole& AEtat, TypeAlea& AAlea)
{
  if (ADonnees.size() <= TAILLE_DEBUT_BLOC || !std::equal(FDebutBloc.begin(), FDebutBloc.end(), ADonnees.begin())) return false;
  TBytes clair;
  if (!FChiffreur->TenterDechiffrer(std::span(ADonnees).subspan(TAILLE_DEBUT_BLOC), clair) || clair.size() != TAILLE_BLOC)
    return false;
  TypeEtatLoginConsole e;
  e.Expiration = static_cast<std::int64_t>(LireU64LE(clair.data()));
  if (Maintenant() > e.Expiration) return false;
  e.IdInterlocuteur = TGUID::DepuisOctets(clair.data() + 8);
  e.IdBlacklistage = TGUID::DepuisOctets(clair.data() + 24);
  e.NumeroUtilisateur = LireU32LE(clair.data() + 40);
  std::copy_n(clair.data() + 44, AAlea.size(), AAlea.begin());
  e.Authentifie = (clair[68] & BLOC_AUTHENTIFIE) != 0;
  AEtat = e;
  return true;
}

bool TServiceASAuthentification::LireBlocAppelant(const TContexteAppel& AAppel, const TBytes& ADonnees,
                                                  TypeEtatLoginConsole& AEtat)
{
  TypeAlea alea{};
  if (DecoderDonneesOpaques(ADonnees, AEtat, alea) && AEtat.IdInterlocuteur == AAppel.IdSource)
  {
    // Good for one step: a block used again, or one its endpoint replaced since, is misuse.
    const auto vivant = FBlocsVivants.find(AEtat.IdInterlocuteur);
    const bool courant = vivant != FBlocsVivants.end() && vivant->second.Alea == alea;
    if (vivant != FBlocsVivants.end()) FBlocsVivants.erase(vivant);
    if (courant) return true;
  }
  BloquerAppelant(AAppel);
  return false;
}

bool TServiceASAuthentification::AppelantLocal(const TypeInfoItineraire& AItineraire, std::uint32_t& AUid) const
{
  std::string nom;
  std::int32_t pid = 0;
  return NomCanalDistant(AItineraire, nom) && AppelantLocalDeNomCanal(nom, AUid, pid);
}

std::string TServiceASAuthentification::SourceEchecsAppelant(const TContexteAppel& AAppel)
{
  TGUID source;
  TRef<IInterlocuteur> i = InterlocuteurServant(AAppel, source);
  const TypeInfoItineraire itineraire = i->GetItineraire(source);
  std::uint32_t uid = 0;
  if (AppelantLocal(itineraire, uid)) return {};
  const std::string adresse = TBlacklistageAdminServeur::CleAdresseItineraire(itineraire);
  // A remote caller whose address cannot be told is one source still, never the local socket.
  return adresse.empty() ? std::string("?") : TEchecsComptesAdmin::SourceDAdresse(adresse);
}

void TServiceASAuthentification::VerifierBaseChargee() const
{
  if (FCollaborateurs.BaseEnChargement && FCollaborateurs.BaseEnChargement())
    throw Exception(LoadResString(ImplServiceASAuthentification_RS_BaseEnChargement));
}

TBytes TServiceASAuthentification::PreparerDonneesOpaques(const TContexteAppel& AAppel, std::uint32_t ANumeroUtilisateur,
                                                          bool AAuthentifie)
{
  TGUID source;
  TRef<IInterlocuteur> interlocuteur = InterlocuteurServant(AAppel, source);
  const TypeInfoItineraire itineraire = interlocuteur->GetItineraire(source);
  const TRef<IDOMDocument> document = InfoProtectionDistanteDItineraire(itineraire);
  TGUID idBlacklistage;
  if (!TUtilitaireInfoProtection::TryGetIDBlackListage(document.get(), idBlacklistage))
  {
    BloquerAppelant(AAppel);
    return {};
  }
  // On the local socket the caller is its user as the kernel names it, whatever document
  // it sends: a new document per guess is the same caller, and no remote caller's
  // failures (whose documents may say anything) count against it.
  std::uint32_t uid = 0;
  if (AppelantLocal(itineraire, uid))
  {
    std::uint8_t octets[4];
    EcrireU32LE(octets, uid);
    idBlacklistage = TGUID::DepuisOctets(FCollaborateurs.Secret.Deriver("appelant local", octets).Valeur.data());
  }
  if (FCollaborateurs.Blacklistage &&
      !FCollaborateurs.Blacklistage->AutoriserTentative(idBlacklistage, itineraire))
    return {};
  if (FBlocsVivants.size() >= BLOCS_VIVANTS_MAX && !FBlocsVivants.contains(source))
  {
    const std::int64_t maintenant = Maintenant();
    std::erase_if(FBlocsVivants, [&](const auto& AEntree) { return maintenant > AEntree.second.Expiration; });
    if (FBlocsVivants.size() >= BLOCS_VIVANTS_MAX) return {};
  }
  return EmettreDonneesOpaques({0, source, idBlacklistage, ANumeroUtilisateur, AAuthentifie});
}

TBytes TServiceASAuthentification::InitialiserLogin(const TContexteAppel& AAppel)
{
  VerifierBaseChargee();
  return PreparerDonneesOpaques(AAppel, 0, false);
}

TBytes TServiceASAuthentification::AuthentificationNecessaire(const TContexteAppel& AAppel, bool ACasHeberge,
                                                              TBytes& ADonneesOpaques)
{
  ADonneesOpaques.clear();
  // No hosted unlock: a caller saying it is hosted would get a super-administrator's
  // session without password, on any channel.
  if (ACasHeberge) throw Exception(LoadResString(ImplServiceASAuthentification_RS_ClientNonHeberge));
  // An empty base awaiting the main server's is not a base without administrator.
  VerifierBaseChargee();
  TXiUtilisateur* utilisateurs = Utilisateurs();
  if (!utilisateurs) return {};
  const std::vector<std::uint32_t> actifs = utilisateurs->ListeSuperAdministrateursActifs();
  if (!actifs.empty()) return {};
  // A base without password is opened only to a console of this machine.
  TGUID source;
  TRef<IInterlocuteur> interlocuteur = InterlocuteurServant(AAppel, source);
  if ((interlocuteur->GetFonctions() & FCollaborateurs.FonctionsBaseOuverte) == 0) return {};
  TypeReponseAuthentificationASUtilisateur reponse;
  const std::uint32_t numero = FCollaborateurs.CreationPremierSuperAdministrateur ? NUMERO_PREMIER_SUPER_ADMINISTRATEUR
                                                                                 : NUMERO_BASE_SANS_SUPER_ADMINISTRATEUR;
  reponse.IdentUtilisateur = numero;
  reponse.NecessiteCreationSuperAdministrateur =
      FCollaborateurs.CreationPremierSuperAdministrateur && numero == NUMERO_PREMIER_SUPER_ADMINISTRATEUR;
  // The road without password: its block goes to SeLoguer as a checked one.
  const TBytes bloc = PreparerDonneesOpaques(AAppel, numero, true);
  if (bloc.empty()) return {};
  reponse.SecretChiffrement = SecretCanalAppelant(AAppel);
  ADonneesOpaques = bloc;
  return FChiffreurReponse->Chiffrer(ReponseAuthentificationEnBytes(reponse));
}

TypeReponseIdentificationUtilisateur TServiceASAuthentification::IdentifierUtilisateur(const TContexteAppel& AAppel,
                                                                                       TBytes& ADonneesOpaquesLogin,
                                                                                       const TBytes& AReponseDefiIdentification)
{
  TypeReponseIdentificationUtilisateur r;
  TypeEtatLoginConsole etat;
  if (!LireBlocAppelant(AAppel, ADonneesOpaquesLogin, etat)) return r;
  if (etat.NumeroUtilisateur != 0 || etat.Authentifie)
  {
    BloquerAppelant(AAppel);
    return r;
  }
  // Every block starts alike, so the answer's first cipher block is the login's mark: the
  // user whose login gives it is the one meant, and every user is tried whether or not
  // one matches, so that an unknown login costs the time of a known one.
  const std::size_t tailleMarque = std::min<std::size_t>(AReponseDefiIdentification.size(), 16);
  const std::span<const std::uint8_t> marque(AReponseDefiIdentification.data(), tailleMarque);
  std::uint32_t numeroTrouve = 0;
  bool complet = false;
  TypeUtilisateur trouve;
  if (TXiUtilisateur* utilisateurs = Utilisateurs())
    for (std::uint32_t numero : utilisateurs->ListeNumeros())
    {
      TypeUtilisateur u;
      if (!utilisateurs->LireUtilisateur(numero, u)) continue;
      try
      {
        TRef<IChiffreur> defi = CreerChiffreurDefiIdentification(u.SecretAuthentification.Login);
        const TBytes attendue = defi->ChiffrerTampon(FDebutBloc.data(), FDebutBloc.size());
        if (numeroTrouve != 0 || tailleMarque != 16 || !std::equal(marque.begin(), marque.end(), attendue.begin())) continue;
        numeroTrouve = numero;
        trouve = u;
        // The whole block, enciphered as received: the login was typed for this dialogue.
        TBytes clair;
        complet = defi->TenterDechiffrer(AReponseDefiIdentification, clair) && clair == ADonneesOpaquesLogin;
      }
      catch (const std::exception&)
      {
        // A damaged login in one row must not keep the others out.
        SignalerExceptionCouranteJournalSysteme("Identification d'un administrateur");
      }
    }
  if (numeroTrouve != 0 && !trouve.SecretAuthentification.EstUnMotDePasseVide())
  {
    // A user's salt answers its login's mark, whole block or not, so that the answer
    // never tells a login that exists from one that does not; only a whole block goes on.
    etat.NumeroUtilisateur = complet ? numeroTrouve : 0;
    ADonneesOpaquesLogin = EmettreDonneesOpaques(etat);
    r.ModeComparaisonLogin = trouve.SecretAuthentification.Login.FModeComparaison;
    r.ModeComparaisonMotDePasse = trouve.SecretAuthentification.GetModeComparaisonMotDePasse();
    r.AleaPourEmpreinteMotDePasse = trouve.SecretAuthentification.GetAlea().EnHexa();
    if (!complet) SignalerResultat(etat.IdBlacklistage, false, trouve.SecretAuthentification.Login.Valeur());
    return r;
  }
  // Unknown login, or one without password: an answer of the same shape, its salt drawn
  // from the login's mark under the relay's secret (the same each time), and a failure.
  etat.NumeroUtilisateur = 0;
  ADonneesOpaquesLogin = EmettreDonneesOpaques(etat);
  r.ModeComparaisonLogin = TCompareOptions{coIgnoreCase};
  r.ModeComparaisonMotDePasse = TCompareOptions{};
  r.AleaPourEmpreinteMotDePasse =
      TypeMotDePasseChiffre::Create(TexteSel(FCollaborateurs.Secret.Deriver("sel d'un login inconnu", marque))).EnHexa();
  SignalerResultat(etat.IdBlacklistage, false);
  return r;
}

TBytes TServiceASAuthentification::AuthentifierUtilisateur(const TContexteAppel& AAppel, TBytes& ADonneesOpaquesLogin,
                                                           const TBytes& AReponseDefiAuthentification)
{
  TypeEtatLoginConsole etat;
  if (!LireBlocAppelant(AAppel, ADonneesOpaquesLogin, etat)) return {};
  if (etat.NumeroUtilisateur == 0) return {};
  // A checked block goes to SeLoguer, never back here.
  if (etat.Authentifie)
  {
    BloquerAppelant(AAppel);
    return {};
  }
  TBytes resultat;
  TXiUtilisateur* utilisateurs = Utilisateurs();
  TypeUtilisateur u;
  if (utilisateurs && utilisateurs->LireUtilisateur(etat.NumeroUtilisateur, u))
  {
    const std::string sourceEchecs = SourceEchecsAppelant(AAppel);
    if (!FEchecsComptes.Autoriser(u.Ident, sourceEchecs))
    {
      // This source waits on the account: no password is checked, the caller's attempt still counts.
      SignalerResultat(etat.IdBlacklistage, false, u.SecretAuthentification.Login.Valeur());
      return {};
    }
    const TypeLoginChiffre& login = u.SecretAuthentification.Login;
    TRef<IChiffreur> defi =
        CreerChiffreurDefiAuthentification(login, login.FModeComparaison, u.SecretAuthentification.GetEmpreinteNumerique());
    TBytes clair;
    if (defi->TenterDechiffrer(AReponseDefiAuthentification, clair) && clair == ADonneesOpaquesLogin)
    {
      TypeReponseAuthentificationASUtilisateur reponse;
      reponse.IdentUtilisateur = u.Ident;
      reponse.SecretChiffrement = SecretCanalAppelant(AAppel);
      resultat = defi->Chiffrer(ReponseAuthentificationEnBytes(reponse));
      etat.Authentifie = true;
      ADonneesOpaquesLogin = EmettreDonneesOpaques(etat);
    }
    FEchecsComptes.Signaler(u.Ident, login.Valeur(), sourceEchecs, !resultat.empty());
    SignalerResultat(etat.IdBlacklistage, !resultat.empty(), login.Valeur());
    return resultat;
  }
  SignalerResultat(etat.IdBlacklistage, false);
  return resultat;
}

void TServiceASAuthentification::SeLoguer(TRepondeurSeLoguer R)
{
  const TContexteAppel& appel = R.Appel();
  R.Valeur<1>() = TGUID{};
  R.Valeur<2>().clear();
  const auto refuser = [&R](const std::string& AMessage) {
    R.Valeur<2>() = AMessage;
    R.Repondre(false);
  };
  TypeEtatLoginConsole etat;
  if (!LireBlocAppelant(appel, R.Valeur<0>(), etat)) return R.Repondre(false);
  std::uint32_t ident = etat.NumeroUtilisateur;
  // Nobody logs in without a checked password: a block of a mere identification, even
  // over a channel an earlier login enciphered, opens nothing.
  if (ident == 0 || !etat.Authentifie) return refuser(LoadResString(ServiceASAuthentification_RS_ErreurAuthentification));
  if (ident != NUMERO_BASE_SANS_SUPER_ADMINISTRATEUR && ident != NUMERO_PREMIER_SUPER_ADMINISTRATEUR)
  {
    TXiUtilisateur* utilisateurs = Utilisateurs();
    TypeUtilisateur u;
    if (!utilisateurs || !utilisateurs->LireUtilisateur(ident, u))
      return refuser(LoadResString(ServiceASAuthentification_RS_ErreurAuthentification));
    if (TXiUtilisateur::EstConnexionInterdite(u)) return refuser(LoadResString(Type_ResultatReponseLogin_RS_UtilisateurDesactiveClient));
    if (FCollaborateurs.ModeLogin == MODE_LOGIN_SUPER_ADMINISTRATEURS && !TXiUtilisateur::EstSuperAdministrateur(u))
      return refuser(LoadResString(ImplServiceASAuthentification_RS_UtilisateurAvecDroitsInsuffisants));
    ident = u.Ident;
  }
  OuvrirSessionConsole(appel, ident, std::move(R));
}

void TServiceASAuthentification::OuvrirSessionConsole(const TContexteAppel& AAppel, std::uint32_t AIdent, TRepondeurSeLoguer R)
{
  TGUID source;
  TRef<IInterlocuteur> interlocuteur = InterlocuteurServant(AAppel, source);
  TypeOptionsLancementExecutable options;
  TRef<IInformationApplication> appli =
      TUtilitaireInfoProtection::LireInfoApp(InfoProtectionDistanteDItineraire(interlocuteur->GetItineraire(source)).get(), options);
  const TypeProduitKovalin produit = appli->Produit();
  const TypeGenreApplicationKovalin genre = appli->GenreApplication();
  const TypeVersion version = appli->Version();

  // The session opens once the token is known: the main server's when it gives one,
  // otherwise drawn here. The console's channel may go meanwhile: nothing is answered then.
  auto ouvrir = [this, presence = std::weak_ptr<void>(FPresence), source, interlocuteur, produit, genre, version, AIdent,
                 R](TGUID AJeton) {
    if (presence.expired() || !R.Attendu()) return;
    try
    {
      const bool jetonLocal = AJeton.EstNul();
      FCollaborateurs.GestionJetons->CreerJeton(source, interlocuteur.get(), DemandeModif, AutoriseModif, 0, AIdent, PL_Kovalin,
                                                jetonLocal, AJeton);
      FCollaborateurs.GestionSessions->CreerSessionClientExecutable(produit, genre, version, std::string(), false, TGUID{}, false,
                                                                    AJeton, source, interlocuteur.get(), DemandeModif, AutoriseModif,
                                                                    0, AIdent, PL_Kovalin, ML_ModeAdministratif, false);
      R.Valeur<1>() = AJeton;
      R.Repondre(true);
    }
    catch (...)
    {
      R.EchouerCourante();
    }
  };
  TRef<IServiceLoginKovalin> login;
  if (TRef<IInterlocuteur> serveur = TryGetInterlocuteurAccessible(FONCTIONS_SERVICES_SERVEUR, FONCTIONS_PASSERELLE_SERVEUR))
    login = serveur->GetListeProxies().TryService<IServiceLoginKovalin>();
  if (!login) return ouvrir(TGUID{});
  const bool creerSession = !TryGetInterlocuteurPublie(FONCTIONS_SERVICES_SERVEUR);
  AppelSansAttente(login, &IServiceLoginKovalin::GetJetonLogin, gsClientExecutable, produit, genre, version, DemandeModif, AutoriseModif,
                   std::uint8_t{0}, AIdent, PL_Kovalin, ML_ModeAdministratif, true, creerSession, std::string(), TGUID{})
      .Puis([ouvrir](auto& AReponse) {
        TGUID jeton{};
        try
        {
          AReponse.Lever();
          jeton = AReponse.template Valeur<13>();
        }
        catch (const std::exception&)
        {
          SignalerExceptionCouranteJournalSysteme("Jeton de la console demandé au serveur principal");
          jeton = TGUID{};
        }
        ouvrir(jeton);
      });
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

void TServiceASAuthentificationAsync::SeDeloguer(const TContexteAppel& AAppel)
{
  const TGUID source = AAppel.IdSource;
  TRef<IInterlocuteur> interlocuteur;
  if (!source.EstNul() && AAppel.Interlocuteur && FInterlocuteurs)
    for (const TRef<IInterlocuteur>& i : FInterlocuteurs())
      if (i.get() == AAppel.Interlocuteur) interlocuteur = i;
  try
  {
    FGestionSessions->FermerSessionsInterlocuteur(source, interlocuteur.get(), {});
  }
  catch (const std::exception&)
  {
    SignalerExceptionCouranteJournalSysteme("Fermeture des sessions d'une console");
  }
  // Back to the default cipher: the next login draws a new channel secret.
  if (interlocuteur) TryDesactiverChiffrementCanalAppelant(AAppel);
}

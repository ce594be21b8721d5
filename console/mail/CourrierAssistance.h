// The support request sent to the maker: who writes (remembered per user in the
// registry), about what, for which installation, with which attachments. It is composed
// as an HTML mail and leaves through the maker's contact web service or, when the
// process's strategy lets the user choose, through the console's SMTP account. The mail
// is US-ASCII HTML; every value the user typed (subject and meta contents included) is
// escaped.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/administration/PieceJointeJournalEvenement.h"
#include "framework/application/Version.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/Type_Telephone.h"

class IAttente;
class IInformationApplication;
class IProgression;
class ISessionsClientsHttp;
class IStockageParametresInternet;
class TGestionContactAssistance;
struct TypeParametresEmail;

KV_RESOURCESTRING(CourrierAssistance_RS_Client, "Client")
KV_RESOURCESTRING(CourrierAssistance_RS_SAV, "SAV")
// The interface language as a BCP 47 tag.
KV_RESOURCESTRING(CourrierAssistance_RS_Langue, "fr-FR")
KV_RESOURCESTRING(CourrierAssistance_RS_VerificationSmtp, "Vérification de la connexion au serveur de messagerie")
KV_RESOURCESTRING(CourrierAssistance_RS_ParametresIncomplets, "Les paramètres d'envoi des e-mails sont incomplets.")
KV_RESOURCESTRING(CourrierAssistance_RS_EchecSmtp_S, "La connexion avec le serveur SMTP a échoué (%s).")
KV_RESOURCESTRING(CourrierAssistance_RS_CompleterParametres, "Veuillez compléter vos paramètres de connexion.")
KV_RESOURCESTRING(CourrierAssistance_RS_Contact, "Contact :")
KV_RESOURCESTRING(CourrierAssistance_RS_ReferenceClient, "Référence client :")
KV_RESOURCESTRING(CourrierAssistance_RS_Heberge, "Hébergé")
KV_RESOURCESTRING(CourrierAssistance_RS_Rne, "RNE :")
KV_RESOURCESTRING(CourrierAssistance_RS_Etablissement, "Établissement :")
KV_RESOURCESTRING(CourrierAssistance_RS_Expediteur, "Expéditeur :")
KV_RESOURCESTRING(CourrierAssistance_RS_Ligne, "Ligne")
KV_RESOURCESTRING(CourrierAssistance_RS_Directe, "directe")
KV_RESOURCESTRING(CourrierAssistance_RS_Standard, "standard")
KV_RESOURCESTRING(CourrierAssistance_RS_Portable, "Portable :")
KV_RESOURCESTRING(CourrierAssistance_RS_ConnecteA, "connecté à un serveur")
KV_RESOURCESTRING(CourrierAssistance_RS_VersionBase, "Version de la base :")
KV_RESOURCESTRING(CourrierAssistance_RS_VersionLogiciel, "Version du logiciel :")
KV_RESOURCESTRING(CourrierAssistance_RS_DescriptionProbleme, "Description du problème :")

// How support mails may leave: as the process decides, always through the web service,
// or as the user chooses.
KV_ENUM(TypeStrategieMethodeEnvoiCA, std::uint8_t, SME_Applicative, SME_ForcerEnvoiHttp, SME_PermettreChoix)
KV_ENUM(TypeErreurConformiteInfos, std::uint8_t, TECIAucun, TECIBase, TECIDescription, TECINomExpediteur,
        TECITelephone, TECIEmail, TECIEmailExp, TECIAutorisationsPersonnes)

using TypePiecesJointesCourrierAssistance = std::vector<TRef<IPieceJointeCourrierAssistance>>;

class ICalculateurStrategieApplicativeMethodeEnvoiCA : public virtual IInterface
{
public:
  KV_INTERFACE("{5B0E6C2D-8F41-4A97-B3D2-71C9E4A0F615}")
  virtual TypeStrategieMethodeEnvoiCA Strategie() = 0;
};

class TCalculateurStrategieApplicativeMethodeEnvoiCAStatique : public TObjetInterfacable,
                                                               public virtual ICalculateurStrategieApplicativeMethodeEnvoiCA
{
  KV_CLASSE(TCalculateurStrategieApplicativeMethodeEnvoiCAStatique, TObjetInterfacable)
  KV_INTERFACES(ICalculateurStrategieApplicativeMethodeEnvoiCA)
  explicit TCalculateurStrategieApplicativeMethodeEnvoiCAStatique(TypeStrategieMethodeEnvoiCA AStrategie)
      : TObjetInterfacable(true), FStrategie(AStrategie)
  {
  }
  TypeStrategieMethodeEnvoiCA Strategie() override { return FStrategie; }

private:
  TypeStrategieMethodeEnvoiCA FStrategie;
};

// The process's calculator, set by the application object (nil: the web service).
TRef<ICalculateurStrategieApplicativeMethodeEnvoiCA>& CalculateurStrategieMethodeEnvoiCA();

class TCourrierAssistance
{
public:
  enum TypeMethodeEnvoi : std::uint8_t
  {
    me_Http,
    me_Smtp
  };
  struct TypeInformationClient
  {
    std::string NumeroClient;
    std::string TypeDeVersion;
    bool VersionHebergee = false;
  };

  // "me_Http" / "me_Smtp"; false for any other text.
  static std::string NomMethodeEnvoi(TypeMethodeEnvoi AMethode);
  static bool MethodeEnvoiDeNom(const std::string& ANom, TypeMethodeEnvoi& AMethode);

  // The three services are borrowed. The private temporary folder is emptied now.
  TCourrierAssistance(IInformationApplication* AInformationApplication, ISessionsClientsHttp* ASessionsHttp,
                      IAttente* AAttente, TypeStrategieMethodeEnvoiCA AStrategieMethodeEnvoi);
  virtual ~TCourrierAssistance();
  TCourrierAssistance(const TCourrierAssistance&) = delete;
  TCourrierAssistance& operator=(const TCourrierAssistance&) = delete;

  virtual std::string TexteVersionLogiciel();
  virtual std::string TexteVersionBase();
  virtual std::string TexteEntete();
  virtual std::string TexteServeurConnecte();
  // Loads the remembered values and computes the defaults.
  virtual void Init();
  virtual void ActualiserVersionBase();

  static bool VerificationExistenceBase(const std::string& ANomBase);
  // The sending method in effect can reach its server now (the SMTP check may open the
  // settings editor until the test passes or the user cancels).
  bool VerifierConnectionInternet();
  // One SMTP connection test; its failure is shown as an error.
  bool TestConnectionInternet(const TypeParametresEmail& AParametres, IProgression* AFenetre);
  TypeErreurConformiteInfos VerificationConformiteInfos();
  // Composes and sends; sending errors are shown and answered as False. A zip file that
  // cannot be read raises.
  bool EnvoyerMailAssistance();

  // What the mail carries.
  std::string Sujet();
  std::string ContenuHtml();
  std::vector<std::string> EntetesPersonnalises();

  TypeMethodeEnvoi MethodeEnvoiEnVigueur() const;
  TypeMethodeEnvoi MethodeEnvoiChoisie() const { return FMethodeEnvoi; }
  void SetMethodeEnvoiChoisie(TypeMethodeEnvoi AValeur);
  TypeStrategieMethodeEnvoiCA StrategieMethodeEnvoi() const { return FStrategieMethodeEnvoi; }

  // Remembered in the registry as soon as set (trimmed).
  const TypeInformationClient& InformationClient() const { return FInformationClient; }
  void SetNumeroClient(const std::string& AValeur);
  void SetTypeDeVersion(const std::string& AValeur);
  void SetVersionHebergee(bool AValeur);
  const std::string& NomEtablissement() const { return FNomEtablissement; }
  void SetNomEtablissement(const std::string& AValeur);
  const std::string& RneEtablissement() const { return FRneEtablissement; }
  void SetRneEtablissement(const std::string& AValeur);
  const std::string& NomExpediteur() const { return FNomExpediteur; }
  void SetNomExpediteur(const std::string& AValeur);
  const TypeTelephone& Telephone() const { return FTelephone; }
  void SetNumeroTelephone(const std::string& AValeur);
  void SetIndicatifTelephone(const std::string& AValeur);
  const TypeTelephone& Portable() const { return FPortable; }
  void SetNumeroPortable(const std::string& AValeur);
  void SetIndicatifPortable(const std::string& AValeur);
  bool TelephoneDirect() const { return FTelephoneDirect; }
  void SetTelephoneDirect(bool AValeur);
  // Trimmed, not remembered.
  const std::string& NomContact() const { return FNomContact; }
  void SetNomContact(const std::string& AValeur);
  const std::string& ObjetDemande() const { return FObjetDemande; }
  void SetObjetDemande(const std::string& AValeur);
  const std::string& EMailContact() const { return FEMailContact; }
  void SetEMailContact(const std::string& AValeur);
  const std::string& EMailParDefaut() const { return FEMailParDefaut; }
  // Neither trimmed nor remembered.
  const std::string& AdresseExpediteur() const { return FAdresseExpediteur; }
  void SetAdresseExpediteur(const std::string& AValeur) { FAdresseExpediteur = AValeur; }
  // Lines joined by CR LF.
  std::string Description() const;
  void SetDescription(const std::string& AValeur);

  bool AvecBase() const { return FAvecBase; }
  void SetAvecBase(bool AValeur) { FAvecBase = AValeur; }
  const std::string& NomBase() const { return FNomBase; }
  void SetNomBase(const std::string& AValeur) { FNomBase = AValeur; }
  const std::string& NomFichierZip() const { return FNomFichierZip; }
  bool EnvoiBaseMemoire() const { return FEnvoiBaseMemoire; }
  void SetEnvoiBaseMemoire(bool AValeur) { FEnvoiBaseMemoire = AValeur; }
  const std::string& RepertoireTemp() const { return FRepertoireTemp; }
  const std::string& ClefRegistre() const { return FClefRegistre; }
  const TypePiecesJointesCourrierAssistance& PiecesJointes() const { return FPiecesJointes; }
  IProgression* Progression() const { return FProgression.get(); }
  TGestionContactAssistance& GestionContactAssistance() const { return *FGestionContactAssistance; }
  IInformationApplication* InformationApplication() const { return FInformationApplication.get(); }

protected:
  void Ecrire(const std::string& ANom, const std::string& AValeur);
  std::string Lire(const std::string& ANom) const;
  // Empty when the application information is missing.
  std::string CodePays() const;
  std::string Gamme() const;

  TRef<ISessionsClientsHttp> FSessionsHttp;
  TRef<IAttente> FAttente;
  TypeInformationClient FInformationClient;
  std::string FClefRegistre;
  std::string FNomEtablissement, FRneEtablissement, FNomExpediteur;
  TypeTelephone FTelephone, FPortable;
  bool FTelephoneDirect = true;
  std::string FNomContact;
  std::string FObjetDemande;
  std::string FAdresseExpediteur;
  std::string FEMailContact;
  std::string FEMailParDefaut;
  std::unique_ptr<TGestionContactAssistance> FGestionContactAssistance;
  TypeStrategieMethodeEnvoiCA FStrategieMethodeEnvoi = SME_Applicative;
  TypeMethodeEnvoi FMethodeEnvoi = me_Http;
  TRef<IStockageParametresInternet> FStockageParametresInternet;
  TRef<IInformationApplication> FInformationApplication;
  bool FAvecVersionBase = false;
  TypeVersion FVersionBase;
  TypeVersion FVersionLogiciel;
  bool FAvecBase = true;
  std::string FNomBase, FNomFichierZip;
  std::vector<std::string> FDescription;
  std::string FRepertoireTemp;
  std::string FExtensionBase, FEmplacementBaseParDefaut, FFiltreRecherche;
  bool FEnvoiBaseMemoire = false;
  TypePiecesJointesCourrierAssistance FPiecesJointes;
  TRef<IProgression> FProgression;

private:
  bool VerifierConnexionSmtp();
  void AfficherEchec(const std::string& AMessage);
};

// The text with "&", "<", ">" as entities, each character US-ASCII cannot carry as its
// named reference (numeric when the HTML table has no name), and CR LF as "<br>" CR LF.
std::string TexteHtmlAscii(std::string_view ATexte, bool ASautsDeLigne);

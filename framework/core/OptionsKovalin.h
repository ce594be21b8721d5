// Dynamic options: developer and diagnostic switches grouped in records held in
// globals. The code reads the globals; the options wrappers save and read them
// through the declarations below (group name, then each option's dotted path,
// kind, description and address in a record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/ProduitKovalin.h"
#include "framework/core/TypeInfo.h"

// Defines two option records whose member initialisers are the default settings, and the
// descriptors that let generic code reach their fields without knowing the record types. Each
// record has a modifiable global and a constant one of the same type. A descriptor gives an
// untyped pointer to both and a table of fields; each table entry turns a record's address into a
// field's address and tells by its kind how to read it. A new option therefore needs its field
// here and an entry in its group's table before generic code can see it.
KV_ENUM(TypeOptionDecalage, std::uint8_t, cDecalageAucun, cDecalageAleatoire, cDecalageFixe)
KV_ENUM(TypeOptionAssert, std::uint8_t, cAssertStd, cAssertAsmInt3, cAssertDialogue)

// Marks a record field as a dynamic option and gives its description.
struct DeclOption
{
  // Borrowed text, so it has to outlive the declaration. In DeclNomOptions this same inherited
  // field carries the group's name instead of an option's description.
  const char* FDescription;
};
// Marks an option record and gives the group's name.
struct DeclNomOptions : DeclOption
{
};

// goOrdinal: an enumeration or set whose value names are not declared here (kept as its ordinal).
enum TypeGenreOption : std::uint8_t { goBooleen, goEntier, goCardinal, goChaine, goEnumeration, goEnsemble, goOrdinal };

// Describes one field without its C++ type. Genre has to agree with the real type of the field,
// because the address comes back as void* and nothing else tells the reader how many bytes to
// touch or how to interpret them: a std::string field read as a boolean would be undefined
// behaviour.
struct TDeclChampOption
{
  const char* Chemin;  // sub-group, ".", field
  TypeGenreOption Genre;
  const char* Description;
  PTypeInfo TypeInfo;                   // enumerations and sets
  // Takes the record as an argument instead of holding a fixed address, so one entry serves the
  // global and any other record of the group's type. A record of another type must not be passed:
  // void* hides the mismatch from the compiler.
  void* (*Adresse)(void* AEnregistrement);  // the field inside a record of the group
};

// Ties a field table to the two records it applies to. Global is writable and Defauts is const,
// and both must point to the record type that the Adresse functions of Champs expect.
struct TDeclGroupeOptions
{
  DeclNomOptions Nom;
  // Pointer and count go together: the table has no end marker, so a walk stops at NombreChamps,
  // and a count larger than the table would read past it.
  const TDeclChampOption* Champs;
  std::size_t NombreChamps;
  void* Global;
  const void* Defauts;
};

// A default-constructed record is already a complete set of defaults, so changing an initialiser
// changes the value of every record built without explicit values. The sub-groups have unnamed
// types and are reached through their member names. Some members are std::string, so a record is
// copied by assignment, not byte by byte.
struct TypeOptionsLibrairies
{
  bool debug = false;
  struct
  {
    bool actif = false;
    bool tracerblocs = false;
  } trace;
  struct
  {
    bool debugxi = false;
    TypeOptionDecalage decalagenumeros = cDecalageAucun;
    bool verifximodifie = false;
    bool verifindexes = false;
    // Among the switches of this sub-group, this one and the next start at true; a record filled
    // with zeros would therefore not equal the defaults.
    bool IgnoreCheckCurrent = true;
    bool autoriseZeroDansMasqueRecherche = true;
    std::int32_t SeuilSuppressionMultiple = 20;
  } xi;
  struct
  {
    // Two separate fields of one enumeration, both cAssertStd at first, so one can be changed
    // while the other keeps its value.
    TypeOptionAssert OptionAssertThreadPrincipal = cAssertStd;
    TypeOptionAssert OptionAssertAutreThread = cAssertStd;
  } assertions;
  struct
  {
    bool affichageTrace = false;
    bool verificationpostlecture = false;
    bool boitechecktransactionclient = false;
    bool NouvelleBaseCommeExemple = false;
    bool VerifierDechiffrementALaLecture = false;
  } netbase;
  struct
  {
    bool coutVerificateurs = false;
  } database;
  struct
  {
    bool tracer = false;
    bool tracerpileappel = false;
    // The default is negative, so the type has to stay signed: in an unsigned 32-bit field, -1
    // would become 4294967295.
    std::int32_t profondeurpileappels = -1;
  } resultatbase;
  // The other record also has a sub-group called serveurhttp, with different fields. A dotted path
  // such as serveurhttp.ActiverKeepAlive is thus meaningful only together with its group.
  struct
  {
    bool ActiverKeepAlive = true;
  } serveurhttp;
  struct
  {
    std::int32_t TaillePaquetsFlux = 64;
    bool TraceChargementBase = false;
    bool TraceFormatEchangeServeur = false;
    bool TraceFormatEchangeClient = false;
  } reseau;
  struct
  {
    std::int32_t DelaiAttenteMax = 30000;
    std::string CleCanalParDefaut = {};
  } Interlocuteur;
  struct
  {
    bool CalculEmpreinteFluxComplet = false;
    bool OptimisationCacheActivee = true;
    bool TraceCalculFluxMinimal = false;
  } GestionTransfertFlux;
  struct
  {
    std::int32_t DelaiEditabiliteDoubleClicMultilignes = 160;
  } GuiKovalin;
  struct
  {
    bool ValiderRequetes = false;
    bool ValiderReponses = false;
  } ServiceWeb;
  bool ComparaisonsParIcu = true;
  bool TolererInenxistenceJetonLogin = false;
  bool AffichagesToujoursVisibles = false;
  bool EspionStructureKovalin = false;
  std::int32_t TempsRalentissementArretServiceWindows = 0;
  bool BoutonTableAffListesSelec = false;
  struct
  {
    // The flags and the text are independent: setting chargementdepuisfichier leaves fichier empty
    // until it is given a value too.
    bool themeactif = true;
    bool chargementdepuisfichier = false;
    std::string fichier = {};
    bool ModeSombre = false;
  } GestionThemesVCL;
  struct
  {
    bool Afficher = true;
  } SuggestionSaisieFormatRNVP;
  bool AutoriserParseurListeAutomatique = true;
  bool ForcerParseurListeAutomatique = false;
};

// Many sub-groups here pair a flag with an address text. Nothing in the record links the two: the
// flag starts false and the text empty, and turning the flag on does not fill the text, so both
// have to be set. The names of the pairs vary (urltestactive with urltest, urlactive with url,
// urldevactive with urldev), which matters when a dotted path is written by hand.
struct TypeOptionsCommunProduits
{
  bool debug = false;
  bool autoriserlancementserveursansservicent = false;
  struct
  {
    bool compactagebase = false;
    std::int32_t niveauarchivagebase = 0;
    std::int32_t niveausauvegardebase = 0;
  } tracetacheauto;
  struct
  {
    bool urltestactive = false;
    std::string urltest = {};
  } demandeexportsts;
  struct
  {
    bool urltestactive = false;
    std::string urltest = {};
  } demandeexportent;
  struct
  {
    bool urltestactive = false;
    std::string urltest = {};
  } demandeAutorisationCommunication;
  struct
  {
    bool urltestactive = false;
    std::string urltest = {};
  } demandeactivationnotification;
  struct
  {
    bool urltestactive = false;
    std::string urltest = {};
  } infosdynserviceweb;
  struct
  {
    bool urlactive = false;
    std::string url = {};
  } EspaceClientTest;
  struct
  {
    bool urlactive = false;
    std::string url = {};
  } DemandeRappelTelephoniqueTest;
  struct
  {
    bool urlactive = false;
    std::string url = {};
  } DemandeAccesSecurisePageProfil;
  struct
  {
    bool urlactive = false;
    std::string url = {};
  } PropositionAmeliorationTest;
  struct
  {
    bool urlactive = false;
    std::string url = {};
  } RapportErreurTest;
  struct
  {
    bool EnvoiServeur = false;
    bool Envoyer = false;
    bool TracerEnvoi = false;
    bool TracerReponse = false;
    // ModeTest brings no destination with it: NomServeurTest and RacineServeurTest start empty and
    // PortServeurTest starts at 0, each to be set on its own.
    bool ModeTest = false;
    std::string NomServeurTest = {};
    std::int32_t PortServeurTest = 0;
    std::string RacineServeurTest = {};
    std::int32_t NbSMSEnvoyesParPaquet = 0;
    std::int32_t NbSMSIDEnvoyesParPaquet = 0;
    bool RappelsParSMSSansVerifDate = false;
  } SMS;
  bool VerifRegistreMenuKovalin = false;
  struct
  {
    bool TracesThreadEcoute = false;
    std::string SddlListeReservationsUrl = {};
  } serveurhttp;
  struct
  {
    bool autorisermodenormalcontextedelbrunclient = false;
    bool enminutes = false;
  } sauvegardeserveur;
  std::string UrlExportAutoHebergement = {};
  bool BackupAutoActif = false;
  bool ControlerPays = true;
  bool MontrerErreurCalculMoyenne = false;
  struct
  {
    std::int32_t SeuilValidationME = 0;
  } TestsCharge;
  struct
  {
    // A plain byte and not a declared enumeration: the type accepts 0 to 255 and this header names
    // none of the values. NiveauTrace below, SimulerAccident and urlApiCPRO are held the same way.
    std::uint8_t serveurAPIMaileva = 0;
    std::string urltest = {};
    bool Archivage = false;
    bool AfficherFonctionnalite = false;
    bool EnvoyerAMaileva = false;
    std::uint8_t NiveauTrace = 0;
  } ApiMaileva;
  struct
  {
    bool TraceCadre = false;
    bool TraceRectCanvas = false;
    bool ExportMdPDebug = false;
    bool ImportONDECorrection = false;
    bool ImportExportTest = false;
    std::int32_t NbMaxEMails = 0;
  } Impression;
  struct
  {
    std::string url = {};
    bool urlServiceClientCAS = false;
  } SiteWebStatistiquesHeberges;
  bool ModeDemoServeurHTTP = false;
  bool ActiverDelegationsAuthentificationItalien = false;
  struct
  {
    std::string RepertoirePersistanceXMLCatalogueClient = {};
  } KiosquesRessourcesNumeriques;
  bool CreerUneCopieDesParamsUsrAuFormatXML = false;
  struct
  {
    bool urltestactive = false;
    std::string urltest = {};
    std::string emaildestinataire = {};
    // The contact service's host and its access key: none by default, no service then.
    std::string hote = {};
    std::string cleacces = {};
  } CourrierAssistance;
  struct
  {
    bool actif = false;
    bool urlactive = false;
    std::string url = {};
  } DemandeAccesETS;
  struct
  {
    bool actif = false;
    bool urlactive = false;
    std::string url = {};
  } DemandeAccesForum;
  struct
  {
    std::int32_t DureeVieTicketService = 0;
  } ServeurCAS;
  struct
  {
    bool declarationactive = false;
    std::string urlservice = {};
    std::string nompartenaire = {};
  } ClientCASTest;
  struct
  {
    bool urldevactive = false;
    std::string urldev = {};
  } GestionAppelAideEnLigne;
  struct
  {
    bool active = false;
    bool urltestactive = false;
    std::string urltest = {};
  } NotifAdressesServeursConstatees;
  struct
  {
    bool active = false;
    bool urltestactive = false;
    std::string urltest = {};
  } RechercheAdressesServeurs;
  struct
  {
    bool active = false;
    bool urltestactive = false;
    std::string urltest = {};
  } ApiPushMobile;
  struct
  {
    // Two flag and address pairs share this sub-group, one on urltest and one on urlunsubtest;
    // each has its own switch, and active is separate from both.
    bool active = false;
    bool urltestactive = false;
    std::string urltest = {};
    bool urlunsubtestactive = false;
    std::string urlunsubtest = {};
  } ApiNotifMail;
  struct
  {
    bool active = false;
    bool urltestactive = false;
    std::string urltest = {};
  } ApiInfoClient;
  struct
  {
    bool envoiRapide = false;
    std::int32_t frequence = 0;
  } NotifPushMobile;
  struct
  {
    bool urltestactive = false;
    std::string urltest = {};
  } WebServiceRGPD;
  bool PublicationPhotoNonAutorise_Forcer = false;
  struct
  {
    bool Activer = false;
    bool UtiliserPartenaireTest = false;
  } RecuperationDonneesARD;
  std::int32_t TemporisationCourrierSmtpARetenter = 0;
  struct
  {
    bool UtiliseHtmlViewerPourVisuEmailEnvoye = false;
    bool UtiliseFauxStatutsPourVisuEmailEnvoye = false;
    bool AfficheBoutonListeDestUniquementSiNecessaire = false;
    bool AfficheColonnePieceJointe = false;
  } ConsulationEmailEnvoye;
  bool SimulerMajDisponible = false;
  bool ActiverTraceBlacklistage = false;
  // The record's one std::uint32_t: values above 2147483647 fit here, while the other whole
  // numbers of 32 bits are signed.
  std::uint32_t IdentUtilisateurSimuleConsoleHebergement = 0;
  bool NotificationsTest = false;
  bool AideEnLigneTest = false;
  struct
  {
    bool TraceDetailleeApi = false;
    std::uint8_t SimulerAccident = 0;
  } Cloud;
  bool TracesSessionsUtilisateurs = false;
  bool TracesJetonWsFed = false;
  struct
  {
    std::string serveurProduction = {};
    bool urltestactive = false;
    std::string urltestconfiance = {};
    // The EduConnect hub's base addresses; the CAS path is added to them. The
    // reserved domain stands until the product's options give the real hosts.
    std::string urlHubProduction = "https://hub.educonnect.invalid";
    // Like urlHubProduction above, this text is not empty by default, unlike the record's other
    // strings, so testing for an empty value does not tell whether an option has set it.
    std::string urlHubPreProduction = "https://hub-preproduction.educonnect.invalid";
  } HubDelegationAuthentification;
  std::string UrlPasserelleNavigateur = {};
  // The browser gateway's control key (20 characters, the gateway's own); empty until
  // the product's options give it.
  std::string ClePasserelleNavigateur = {};
  // The predefined OAuth2 registrations of the SMTP account: the client identifiers and
  // secret as the hexadecimal texts of the enciphered login and password types, the
  // identity platform's base address, the resource address that the scope names, the
  // provider's SMTP host and the second registration's mail domains (";"-separated).
  // Empty by default: no predefined registration applies then.
  struct
  {
    std::string IdClientKovalin = {};
    std::string SecretClientKovalin = {};
    std::string IdClientMinistere = {};
    std::string UrlPlateformeIdentite = {};
    std::string RessourceEtendue = {};
    std::string HoteSmtp = {};
    std::string DomainesMinistere = {};
  } OAuthSmtp;
  struct
  {
    // Value-initialised by the braces, so that a default-constructed record never holds an
    // indeterminate value here.
    TypeProduitsKovalin ProduitsActifs = {};
    std::uint8_t PaysDistributionActifs = 0;
    bool urltestactive = false;
    std::string Url = {};
    std::string ApiKey = {};
  } AideContextuelleDyn;
  struct
  {
    bool Active = false;
    std::string UrlAPI = {};
    std::string Cle = {};
    bool TraceBasNiveauActive = false;
  } VisioBigBlueButton;
  struct
  {
    std::uint8_t urlApiCPRO = 0;
  } ApiCPRO;
};

// Plain objects with no lock or atomic field: an option has to be changed while no other thread
// reads it. The constant record next to each global keeps a reference value to compare with or
// restore from, for example xi.SeuilSuppressionMultiple at 20 after the global's has been changed.
extern TypeOptionsLibrairies OptionsLibrairies;
extern const TypeOptionsLibrairies OptionsLibrairiesDefaut;
extern TypeOptionsCommunProduits OptionsCommunProduits;
extern const TypeOptionsCommunProduits OptionsCommunProduitsDefaut;

// Returns the group's descriptor by reference. To visit the options, walk Champs up to
// NombreChamps and call each Adresse on Global; for xi.IgnoreCheckCurrent that yields the address
// of a bool, true by default.
const TDeclGroupeOptions& DeclOptionsLibrairies();
const TDeclGroupeOptions& DeclOptionsCommunProduits();

/*
 * Assembles and runs the server administration console through four calls that build, start, stop
 * and finish it. The build fills the extension dictionary in dependency order, since later
 * components receive earlier ones in their constructors: sessions feed the mail settings, the
 * remote list feeds the manager of administered servers, and the manager feeds the lock. The start
 * looks those components up again, creates the main window, starts the manager and then shows the
 * window. Stop and finish dismantle first what was set up last, roughly. The command line's remote
 * target and the product's personalisation are read once during the build and kept in fields for
 * the start.
 */
#include "console/servers/ApplicationAdminServeur.h"

#include <limits>

#include "console/framework/I_MonsieurFiche.h"
#include "console/mail/CourrierAssistance.h"
#include "console/mail/EnvoiEMail.h"
#include "console/mail/ImplAncienEditeurParametresEmails.h"
#include "console/mail/ResultatEnvoiMailServeur.h"
#include "console/mail/SourceJournalEvenementEnvoiCourrier.h"
#include "console/mail/TouchesModificatrices.h"
#include "console/mail/ImplMethodeEnvoiEMailSmtpAsync.h"
#include "console/mail/SessionsClientsHttpAppGraphique.h"
#include "console/mail/ProtectionEnvoiCasParCas.h"
#include "console/security/FicheConfigClientsHttp.h"
#include "console/security/MetaInfoDelegationsAuthentification.h"
#include "console/security/ServicesDelegations.h"
#include "console/servers/DlgVerificationMDP.h"
#include "console/servers/FrameJournalDesEvenements.h"
#include "console/servers/FormePrincipaleAdminServeur.h"
#include "console/servers/GestionServeursAdministres.h"
#include "console/servers/I_VerrouillageAdminAS.h"
#include "console/servers/VerrouillageAdminAS.h"
#include "console/shell/ClientSvcMajGraphique.h"
#include "console/shell/GestionRapportErreurAppGraphique.h"
#include "console/shell/ListeServeursAdministresADistance.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/html/KVHint.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/widgets/ImplMonsieurFiche.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "framework/application/DomXml.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplGestionInstancesApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/Chaines.h"
#include "framework/core/I_Attente.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/Serialisation.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/GestionDonneesAnnexesJetonsLogin.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "framework/transport/ChiffreurAESSerialisable.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "platform/core/BoucleEvenements.h"
#include "framework/application/Traduction.h"

KV_CLASSE_IMPL(TApplicationAdminServeur)

void TypePersonnalisationAffichage::Init()
{
  *this = TypePersonnalisationAffichage{};
  // Set after the reset above, which would otherwise wipe them. They are defaults: Initialiser
  // calls Init before Personnaliser, so a derived console can replace either text.
  MessageConfirmationSuppressionServeurSansSWin = LoadResString(ApplicationAdminServeur_RS_SuppressionSansSWin);
  MessageConfirmationSuppressionServeurAvecSWin = LoadResString(ApplicationAdminServeur_RS_SuppressionAvecSWin);
}

// Returns a default record unless both the switch and an address are given; in that case the port
// is not even looked at, so a malformed one raises nothing. With an address but no port, the
// address is returned and Active_MonoServeur keeps its default: only a valid port turns
// single-server mode on.
TypeInfosAdministrationADistance LireInfosAdministrationADistance()
{
  TypeInfosAdministrationADistance r;
  std::string adresse, port;
  if (!TLigneDeCommande::ParametrePresent("AdminDistance") || !TLigneDeCommande::ValeurParam("AdresseServeur", adresse))
    return r;
  r.AdresseServeur = adresse;
  if (TLigneDeCommande::ValeurParam("PortServeur", port))
  {
    // Only decimal digits: a port read modulo 65536 would reach another server.
    std::uint32_t valeur = 0;
    // The five-character cap also keeps the sum below within 32 bits, as the largest possible
    // result is 99999. Leading zeros count as characters: "00080" gives 80, while "000080" is
    // refused. A port given as empty text is refused too.
    bool valide = !port.empty() && port.size() <= 5;
    for (char c : port)
      if (c < '0' || c > '9')
        valide = false;
      else
        valeur = valeur * 10 + static_cast<std::uint32_t>(c - '0');
    // The range test must come before the narrowing cast: "70000" passes the digit checks, yet
    // cast to 16 bits it would become 4464. "65535" is the highest value accepted, and "0" passes.
    if (!valide || valeur > std::numeric_limits<std::uint16_t>::max())
      throw EConvertError(Format("'%s' n'est pas une valeur entière correcte", {port}));
    r.PortServeur = static_cast<std::uint16_t>(valeur);
    r.Active_MonoServeur = true;
  }
  return r;
}

// The list of forbidden ports is only stored here; Initialiser hands it to the list of remote
// servers. Everything else waits for Initialiser, as the extension dictionary is filled there.
TApplicationAdminServeur::TApplicationAdminServeur(IInformationApplication* AInformation, IContexteExecution*,
                                                   std::vector<std::uint16_t> APortsInterdits)
    : TApplicationCommuneGraphique(AInformation), FPortInterdits(std::move(APortsInterdits))
{
}

// Defined here rather than in the header because the header only forward-declares THintManager,
// and destroying the unique_ptr that holds it needs the complete type.
TApplicationAdminServeur::~TApplicationAdminServeur() = default;

// The default changes nothing, so the console runs with the values of Init and a null server
// instanciator. An override is called once, from Initialiser, before the skin and the manager of
// servers read the two structures it fills.
void TApplicationAdminServeur::Personnaliser(IExecuteurRequetesHttp*, IAttente*, bool, IDOMDocument*,
                                             TypePersonnalisationAffichage&,
                                             TypePersonnalisationInstanciationServeursAdministres&)
{
}

// Second personalisation point, called from Demarrer once the main window exists.
void TApplicationAdminServeur::PersonnaliserInstanciateurServeurs(TypePersonnalisationInstanciateurServeurs& AInstanciateur,
                                                                  IExecuteurRequetesHttp*, IAttente*, bool, IDOMDocument*)
{
  // With this default the entity stays null, so the manager is started with a null pointer and the
  // list banner gets no instanciator.
  AInstanciateur = TypePersonnalisationInstanciateurServeurs{};
}

// The order of the steps matters: most objects take earlier ones as constructor arguments, and
// some values, such as the remote mode, are needed by several later steps. An exception leaves the
// method at once, with the extensions added so far still registered.
void TApplicationAdminServeur::Initialiser()
{
  // The base goes first because the lines below already use its dictionary, application
  // information and special folders.
  TApplicationCommuneGraphique::Initialiser();
  TDictionnaireExtensions& d = DictionnaireExtensions();
  TRef<IInformationApplication> information = GetInformationApplication();
  TRef<IDossierSpecial> dossier = GetDossierSpecial();
  TRef<IAttente> attente;
  // The wait service is optional: attente stays null when none is registered, and it is passed on
  // as it is to the components below.
  d.TryGetExtension(attente);
  // 1. Support mails always leave through the maker's web site.
  CalculateurStrategieMethodeEnvoiCA() =
      NouveauRef<TCalculateurStrategieApplicativeMethodeEnvoiCAStatique>(SME_ForcerEnvoiHttp);
  // 2. Every tooltip of the console.
  FHintManager = std::make_unique<THintManager>();
  // 3, 4. The per-application settings and the versioned ones.
  TRef<IListePersistanceParametresApplicatif> liste = d.GetExtension<IListePersistanceParametresApplicatif>();
  FParametresApplication = TRef<IPersistanceParametresApplicatif>(
      TPersistanceParametresApplicatif::CreateNomExecutable(dossier.get(), nullptr).get());
  // Both settings stores join this list before the Internet settings storage is built, which
  // receives the list as an argument.
  liste->Ajouter(FParametresApplication.get());
  TRef<IPersistanceParametresApplicatif> versionnes(
      TPersistanceParametresApplicatif::CreateConfigXcfg(dossier.get(), NDS_AppliVersionnee, std::string(), nullptr).get());
  liste->Ajouter(versionnes.get());
  // 5 to 10.
  TRef<IGestionTraitementDiffere> traitements(NouveauRef<TGestionTraitementDiffere>().get());
  // Created this early because the list of remote servers and the manager of servers both take
  // this queue. Arreter empties it.
  AjouterExtension(IGestionTraitementDiffere::IID, traitements);
  AjouterExtension(IGestionCacheImages::IID, TRef<IGestionCacheImages>(NouveauRef<TGestionCacheImages>().get()));
  // Kept under its concrete type for the rest of the method: the two setters below and several
  // constructors use it directly, while the dictionary exposes it only as ISessionsClientsHttp.
  TRef<TSessionsClientsHttpAppGraphique> sessions =
      NouveauRef<TSessionsClientsHttpAppGraphique>(information.get(), dossier.get());
  // The sessions get their login prompt and their settings form as callbacks, which keeps the
  // dialogs out of the session class. The prompt's result is returned unchanged, with the login
  // and password written through the two reference parameters.
  sessions->SetDemandeIdentification(
      [](const std::string& ATitre, const std::string& ATexte, std::string& ALogin, std::string& AMotDePasse) {
        return DemanderIdentification(ATitre, ATexte, "", ALogin, AMotDePasse);
      });
  sessions->SetOuvertureFicheConfig(&TFicheConfigClientsHttp::Ouvrir);
  AjouterExtension(ISessionsClientsHttp::IID, TRef<ISessionsClientsHttp>(sessions.get()));
  // The delegated-authentication settings the console holds, their metadata fetched with those sessions.
  InstallerServicesDelegations(dossier.get(), sessions.get());
  TRef<TAncienEditeurParametresEmails> editeur =
      NouveauRef<TAncienEditeurParametresEmails>(sessions.get(), information.get(), nullptr, attente.get(), true, nullptr);
  // The settings file "Config.xcfg", the sender accounts always read as sending from the console.
  TRef<TStockageParametresInternet> stockageInternet = NouveauRef<TStockageParametresInternet>(
      GENRE_STOCKAGE_INTERNET_FICHIER, OPT_STOCKAGE_INTERNET_SANS_ENVOI_SERVEUR, dossier.get(), sessions.get(),
      attente.get(), liste.get());
  // The editor is attached afterwards through a setter; both objects are built on the same
  // sessions, information or wait service created above.
  stockageInternet->SetEditeurParametres(editeur.get());
  // The server's mail journal, opened from the e-mail settings when a server sends mail itself.
  SetAfficheurJournalEnvoiCourrier([](QWidget*, IInformationApplication* AInformation, IExecuteurRequetesHttp* ASessions,
                                      IAttente* AAttente) {
    // A new source is made for each opening of the journal, and the sessions and wait service come
    // from the caller, so the callback captures nothing from this method.
    TRef<ISourceJournalEvenements> source(NouveauRef<TSourceJournalEvenementEnvoiCourrier>().get());
    TFrameJournalDesEvenements::AfficherDansBoiteDeDialogue(TitreJournalEnvoiCourrier(AInformation), source.get(),
                                                            CategoriesJournalEnvoiCourrier(ShiftEtCtrlSeuls()), {},
                                                            AInformation, ASessions, AAttente);
  });
  AjouterExtension(IStockageParametresInternet::IID, TRef<IStockageParametresInternet>(stockageInternet.get()));
  // Must exist before step 11: its active flag takes part in the remote mode, is passed to the
  // personalisation and chooses the instance key of step 19.
  TRef<IListeServeursAdministresADistance> listeADistance(
      NouveauRef<TListeServeursAdministresADistance>(FParametresApplication.get(), traitements.get(), FPortInterdits).get());
  AjouterExtension(IListeServeursAdministresADistance::IID, listeADistance);
  // 11. Remote administration from the command line; a bad port fails the build.
  FInfosADistance = LireInfosAdministrationADistance();
  // Either route makes the console remote: a full address and port on the command line, or an
  // active list of remote servers. For example, "AdminDistance" with an address but no port leaves
  // the answer to the list alone.
  FADistance = FInfosADistance.Active_MonoServeur || listeADistance->GetActive();
  // 12. The help panels.
  AjouterExtension(IMonsieurFiche::IID, TRef<IMonsieurFiche>(NouveauRef<TMonsieurFiche>().get()));
  // 13. A console of remote servers follows the update service, over the versioned settings;
  // the user is asked before anything is downloaded or installed.
  if (FADistance)
  {
    // Gathers the collaborators the update client needs; the structure is moved into the client
    // below and must not be used after that.
    TypeCollaborateursClientSvcMaj c;
    c.InformationApplication = information;
    c.Attente = attente;
    c.Persistance = versionnes;
    c.Evenements = &GestionnaireInvocateursMultiples();
    // The loop is looked up when the update asks to quit, not now, and nothing happens if there is
    // no main loop at that moment.
    c.TerminerApplication = [] {
      if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
    };
    TRef<IClientBasNiveauSvcMaj> bas(
        NouveauRef<TClientBasNiveauSvcMajGraphique>(std::move(c), TypeParamClientSvcMaj{}, true).get());
    // The secondary client wraps the low-level one, and this single object is registered under two
    // interfaces, so both lookups reach the same state.
    TRef<IClientSvcMajSecondaire> client(NouveauRef<TClientSvcMajGraphiqueSecondaire>(bas.get()).get());
    AjouterExtension(IClientSvcMaj::IID, TRef<IClientSvcMaj>(client.get()));
    AjouterExtension(IClientSvcMajSecondaire::IID, client);
  }
  // 14 to 17.
  FPersonnalisationAffichage.Init();
  FPersonnalisationInstanciationServeursAdministres = TypePersonnalisationInstanciationServeursAdministres{};
  FInfoProtection = TUtilitaireInfoProtection::ConstruireInfoStd(information.get());
  // Called when sessions, remote list and protection document are ready, and before anything reads
  // the personalisation: the skin colours, the pipe manager's texts and the server instanciator
  // all come from what it leaves here.
  Personnaliser(sessions.get(), attente.get(), listeADistance->GetActive(), FInfoProtection.get(),
                FPersonnalisationAffichage, FPersonnalisationInstanciationServeursAdministres);
  // A console without a skin manager simply skips the colours; Demarrer still passes the same
  // colour sets to the window.
  if (TRef<IGestionSkin> skin = GestionSkin())
    skin->DefinirJeuxCouleurs(0, FPersonnalisationAffichage.JeuxCouleursAffichage);
  // 18. The manager of administered servers.
  const std::string nomTubes = NomTubeServeurAdministrable(information->CodeProduit(), information->CodeGenreApplication(),
                                                           CodePaysDistribution(information->PaysDistribution()),
                                                           information->Version());
  // Takes the product's instanciator and texts, the command-line target, the remote list and the
  // deferred-work queue, so it can only be built after the personalisation. It is built here but
  // started in Demarrer.
  AjouterExtension(IGestionServeursAdministres::IID,
                   TRef<IGestionServeursAdministres>(NouveauRef<TGestionServeursAdministres>(
                       FPersonnalisationInstanciationServeursAdministres.Instanciateur.get(), nomTubes,
                       FPersonnalisationAffichage.TitreMenuAjoutServeur,
                       FPersonnalisationAffichage.MessageConfirmationAjoutServeur,
                       FPersonnalisationAffichage.MessageConfirmationSuppressionServeurSansSWin,
                       FPersonnalisationAffichage.MessageConfirmationSuppressionServeurAvecSWin, FInfosADistance,
                       listeADistance.get(), traitements.get(), information.get(), attente.get(), dossier.get(),
                       FInfoProtection.get())
                                                         .get()));
  // 19. One console of each mode (remote list or local servers) per session.
  TRef<IContexteExecution> contexte;
  // The result is not tested: contexte may remain null and is passed on in that state.
  TryGetContexteExecution(contexte);
  // The last argument keeps the two modes apart, so one console with an active remote list and one
  // without can run side by side. It follows the list's flag, not FADistance. The check itself is
  // made by Demarrer.
  AjouterExtension(IGestionInstancesApplication::IID,
                   TRef<IGestionInstancesApplication>(
                       NouveauRef<TGestionInstancesApplication>(information.get(), contexte.get(), false, 4,
                                                                listeADistance->GetActive() ? "DISTANT" : "LOCAL")
                           .get()));
  // 20. The administration lock of every administered server.
  AjouterExtension(IVerrouillageAdministrationAuthentification::IID,
                   TRef<IVerrouillageAdministrationAuthentification>(
                       NouveauRef<TVerrouillageAdminAS>(d.GetExtension<IGestionServeursAdministres>().get(),
                                                        FParametresApplication.get())
                           .get()));
  // 21. What escapes a handler ends in the error-report box; a masked field left incomplete
  // is the user's to mend, told in a plain message.
  AjouterExtension(IGestionRapportErreur::IID,
                   TRef<IGestionRapportErreur>(NouveauRef<TGestionRapportErreurAppGraphique>(
                                                   information.get(), sessions.get(), std::vector<TClass>{},
                                                   std::vector<TClass>{EDBEditError::ClasseStatique()})
                                                   .get()));
  // 22. Classes a server may send, known before the first exchange.
  for (TClass classe : {TGestionDonneesAnnexesComposee::ClasseStatique(),
                        TGestionDonneesAnnexesPreferencesLinguistiques::ClasseStatique(),
                        TGestionDonneesAnnexesJetonsLogin::ClasseStatique(),
                        TResultatEnvoiMailServeur::ClasseStatique(), TResultatEnvoiCourrier::ClasseStatique()})
    TObjetSerialisable::DeclarerMetaInfoClasse(classe);
  // These declarations complete the loop above; the manager of servers is started only later, in
  // Demarrer, so the types are declared before it runs.
  DeclarerMetaInfoDelegationsAuthentification();
  EExceptionDeconnexionClient::DeclarerMetaInfo();
  TObjetSerialisable::DeclarerMetaInfoClasse(TChiffreurAESSerialisable::ClasseStatique());
}

// Requires a completed Initialiser. The sequence is: instance check, window creation, start of the
// manager, personalisation and display of the window, and finally the mail sending methods.
void TApplicationAdminServeur::Demarrer()
{
  TDictionnaireExtensions& d = DictionnaireExtensions();
  TRef<IListeServeursAdministresADistance> liste = d.GetExtension<IListeServeursAdministresADistance>();
  TRef<ISessionsClientsHttp> sessions = d.GetExtension<ISessionsClientsHttp>();
  TRef<IAttente> attente;
  d.TryGetExtension(attente);
  TRef<IStockageParametresInternet> stockage = d.GetExtension<IStockageParametresInternet>();
  TRef<IGestionServeursAdministres> gestion = d.GetExtension<IGestionServeursAdministres>();
  TRef<IGestionInstancesApplication> instances = d.GetExtension<IGestionInstancesApplication>();
  // A second console of this mode ends without a word; the first one comes forward.
  std::string message;
  // Checked before any window is created or the manager started, so a refused second console has
  // nothing of this method to undo. The text returned in message is not shown.
  if (!instances->Verifier(1, message, true)) throw EAbort();
  // The window takes nine components from its class's holder while it is created.
  TComposantsFormePrincipaleAdminServeur& composants = TFormePrincipaleAdminServeur::ComposantsACreer();
  composants.Sessions = sessions;
  composants.Attente = attente;
  d.TryGetExtension(composants.TraitementsDifferes);
  composants.ListeADistance = liste;
  d.TryGetExtension(composants.Verrouillage);
  composants.GestionServeurs = gestion;
  composants.Skin = GestionSkin();
  composants.Information = GetInformationApplication();
  d.TryGetExtension(composants.MonsieurFiche);
  TFormePrincipaleAdminServeur* forme = nullptr;
  {
    // The destructor empties the holder when the block ends, whether creation succeeded or threw.
    // Otherwise the references in the holder would keep the components alive after Finaliser has
    // removed them from the dictionary. The block must enclose TerminerCreation as well, so the
    // holder is still filled during that call.
    struct TVidage
    {
      TComposantsFormePrincipaleAdminServeur& Composants;
      ~TVidage() { Composants = TComposantsFormePrincipaleAdminServeur{}; }
    } vidage{composants};
    forme = CreerForme<TFormePrincipaleAdminServeur>();
    forme->TerminerCreation();
  }
  // Recorded only once creation is complete: if it throws, the field stays null and Arreter skips
  // the window.
  FFormePrincipale = forme;
  TypePersonnalisationInstanciateurServeurs instanciateur;
  // The cross-cast reaches the request executor behind the interface stored in the dictionary; the
  // object registered by Initialiser implements both.
  PersonnaliserInstanciateurServeurs(instanciateur, dynamic_cast<IExecuteurRequetesHttp*>(sessions.get()), attente.get(),
                                     liste->GetActive(),
                                     FInfoProtection.get());
  // The manager starts once the window exists but before it is personalised and shown.
  gestion->Demarrer(instanciateur.EntiteInstanciateurServeurs.get());
  // Copies the personalisation kept since the build into the window's own structure; FADistance is
  // the combined remote mode, not just the list's flag.
  TypeParametresPersonnalisationFenetre p;
  p.ADistance = FADistance;
  p.NomImageProduit = FPersonnalisationAffichage.NomImageProduit;
  p.NomImageVerrouillage = FPersonnalisationAffichage.NomImageVerrouillage;
  p.LogoAssistance = FPersonnalisationAffichage.LogoEnteteFicheAssistance;
  p.EtirerImageVerrouillage = FPersonnalisationAffichage.StrechImageVerrouillage;
  p.NomImageBoutonDemarrer = FPersonnalisationAffichage.NomImageBoutonDemarrer;
  p.IdentifiantAideDemarrer = FPersonnalisationAffichage.IdentifiantMFicheDemarrer;
  p.JeuCouleurs = FPersonnalisationAffichage.JeuxCouleursAffichage;
  p.CouleurFond = FPersonnalisationAffichage.CouleurFond;
  p.OcculterModificationLibelles = FPersonnalisationAffichage.OcculterModificationLibelles;
  // The two banners come from different places: this one from the build's personalisation, the
  // list's from the structure just filled above. Both are stored as plain IInterface, so each is
  // queried for the interface the window expects.
  p.InstanciateurBandeauServeurs =
      Supports<IInstanciateurFrameAdminServeur>(FPersonnalisationInstanciationServeursAdministres.InstanciateurFrameBandeau);
  p.InstanciateurBandeauListe = Supports<IInstanciateurFrameAdminServeur>(instanciateur.InstanciateurFrameBandeau);
  p.PagesConfigSuppl = FPersonnalisationAffichage.OptionsAdminConfigSuppl;
  p.MinHeight = FPersonnalisationAffichage.MinHeight;
  p.MinWidth = FPersonnalisationAffichage.MinWidth;
  forme->InitialiserPersonnalisation(p);
  // Shown only after the personalisation, so that images, colours and minimum sizes are in place
  // when the user first sees the window.
  MontrerFormePrincipale(forme);
  FGestionnaireMethodeEnvoi = NouveauRef<TGestionnaireMethodeEnvoiEMail>(
      NouveauRef<TInstanciateurConvertisseurStandard>().get(), NouveauRef<TInstanciateurProtectionEnvoiCasParCas>().get());
  // The sending method is added before the manager is attached to the storage, so the storage
  // never holds a manager without it.
  FGestionnaireMethodeEnvoi->AjouterConstructeur(NouveauRef<TConstructeurMethodeSmtpAsync>(attente.get()).get());
  stockage->SetGestionnaireMethodeEnvoi(FGestionnaireMethodeEnvoi.get());
}

// Takes down what Demarrer set up. Lookups here are conditional and the window pointer is tested,
// so a start that ended early can still be stopped.
void TApplicationAdminServeur::Arreter()
{
  TDictionnaireExtensions& d = DictionnaireExtensions();
  TRef<IStockageParametresInternet> stockage;
  // Detached before our own reference is dropped on the next line, so the storage, which stays
  // registered until Finaliser, does not keep using the sending manager.
  if (d.TryGetExtension(stockage)) stockage->SetGestionnaireMethodeEnvoi(nullptr);
  FGestionnaireMethodeEnvoi = nullptr;
  // The window goes first: its bar and its screens refer to the servers.
  if (FFormePrincipale)
  {
    // Hidden before being freed, so the user does not see or use a window that is being taken
    // apart.
    FFormePrincipale->hide();
    LibererForme(FFormePrincipale);
  }
  // From here FormePrincipaleAdminServeur() answers null, and a repeated stop would not free the
  // window twice.
  FFormePrincipale = nullptr;
  TRef<IGestionServeursAdministres> gestion;
  if (d.TryGetExtension(gestion)) gestion->Arreter();
  FPersonnalisationAffichage = TypePersonnalisationAffichage{};
  // The instanciators are released only after the manager of servers, which was built with one of
  // them, has stopped.
  FPersonnalisationInstanciationServeursAdministres = TypePersonnalisationInstanciationServeursAdministres{};
  TRef<IGestionTraitementDiffere> traitements;
  // Emptied after the window and the manager have stopped, so work queued up to that point is
  // covered too.
  if (d.TryGetExtension(traitements)) traitements->Vider();
  // The base frees the main window with the other forms.
  TApplicationCommuneGraphique::Arreter();
}

// Undoes Initialiser and expects Arreter to have run: it neither closes the window nor stops the
// manager, it only withdraws extensions and drops references.
void TApplicationAdminServeur::Finaliser()
{
  FHintManager.reset();
  // Withdrawn while the HTTP sessions they were installed with are still registered; the loop
  // below removes those.
  RetirerServicesDelegations();
  // Dependants are listed before what they rely on: the lock before the manager of servers, the
  // mail settings before the sessions, the deferred-work queue last. The list is the same in both
  // modes, although the two update interfaces are registered only for a remote console. An
  // extension added to Initialiser needs its entry here.
  for (const TGUID& g : {IGestionRapportErreur::IID, IVerrouillageAdministrationAuthentification::IID,
                         IGestionInstancesApplication::IID, IPersistanceParametresApplicatif::IID,
                         IGestionServeursAdministres::IID, IClientSvcMaj::IID, IClientSvcMajSecondaire::IID,
                         IMonsieurFiche::IID,
                         IListeServeursAdministresADistance::IID, IStockageParametresInternet::IID,
                         ISessionsClientsHttp::IID, IGestionCacheImages::IID, IGestionTraitementDiffere::IID})
    SupprimerExtension(g);
  // The strategy is held behind a function shared by the whole program, not by this object, so it
  // has to be cleared explicitly or it would outlive the application.
  CalculateurStrategieMethodeEnvoiCA() = nullptr;
  FInfoProtection = nullptr;
  FParametresApplication = nullptr;
  // The base finishes last, mirroring Initialiser, because the steps above still use its
  // dictionary.
  TApplicationCommuneGraphique::Finaliser();
}

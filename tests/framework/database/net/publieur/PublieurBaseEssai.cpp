// Stand-in publisher of the two-process publication run: publishes the test base of
// groups through a peer on a local socket, notifies each change to the copies, and keeps
// on a second local socket ("<name>.intrus") another endpoint of the same functions that
// publishes nothing: it notifies packets as an intruder would, and serves calls on its
// own copy of tables of groups and members. Says "PRET 1" once listening; stops when its
// input closes.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/database/net/GestionNotificationsCommandesModifications.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/database/net/ServiceCopie.h"
#include "tests/framework/database/net/publieur/BasePublieeEssai.h"

// Defined with the tests, which this program does not link.
KV_CLASSE_IMPL(bft::TAsymFixe)
namespace btt
{
KV_CLASSE_IMPL(TParametresEcole)
}

namespace
{
// Sends APaquet through the notification trigger of APar's own service manager, along with APar's
// identifier. The identifier is what differs between the published endpoint and the other one when
// they notify packets of the same form.
void Notifier(IInterlocuteur* APar, const TBytes& APaquet)
{
  APar->GetGestionnaireCS()
      .InvocateurDe<INotifieurCSCommandesModifications>()
      .Declencheur<INotifieurCSCommandesModifications>()
      .SurNotificationCommandes(APaquet, APar->GetIdentifiant());
}

// Two instances live in main(), one on each endpoint's proxy list, built with the same pointers: a
// call has the same effect whichever socket it came by. The pointers are not owned, so main() has
// to release both services before the base and the copy service. The KV_AVEC_CONTEXTE base is what
// lets DonnerCle() receive the call's context, which the interface does not declare.
class TServicePublieurEssai : public TServiceInvocable,
                              public virtual IServicePublieurEssai,
                              public KV_AVEC_CONTEXTE(IServicePublieurEssai, DonnerCle)
{
public:
  KV_INTERFACES(IServicePublieurEssai)
  using Heritee = TServiceInvocable;
  TServicePublieurEssai(TListeProxiesServicesInvocables* AListe, IInterlocuteur* APublie,
                        IInterlocuteur* AIntrus, pbe::TInstanciateurEcole* AInstanciateur, TPaireBase* ABase,
                        cb::TServiceCopie* ACopie, pbe::TModeExclusifEssai* AExclusif)
      : TServiceInvocable(AListe),
        FPublie(APublie),
        FIntrus(AIntrus),
        FInstanciateur(AInstanciateur),
        FBase(ABase),
        FCopie(ACopie),
        FExclusif(AExclusif)
  {
  }
  // The special permissions are set on the description before the proxy is built from it and
  // recorded.
  void DefinirProxies() override
  {
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServicePublieurEssai>());
    // This is the call that hands out the channel's key, so it can't depend on the caller having
    // one already.
    d->TrouverMethode("DonnerCle")->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    // Must get through while exclusive use is on, or a test that switched it on could not switch
    // it off again.
    d->TrouverMethode("DefinirModeExclusif")->SetAutorisationsSpeciales(AUT_AutoriseServeurExclusif | AUT_AutoriseClientExclusif);
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get()).get());
  }
  TBytes DonnerCle(const TContexteAppel& AAppel) override
  {
    TBytes cle;
    ActiverChiffrementCanalAppelant(AAppel, cle);
    return cle;
  }
  void FabriquerFlux(const TRef<ICallbackFinFabricationFlux>& ACallback) override
  {
    TMemoryStream image;
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&image, false));
    // This call is what fills the image: the formatter writes into the memory stream, whose bytes
    // then go to the callback before FabriquerFlux() returns.
    FBase->Base->VerifierValiditeFichiersOuverts(f.get(), true);
    ACallback->FinFabricationFlux("", image.ToBytes(), {});
  }
  // The group is created first, and its number then selects the article Paquet() describes: the
  // packet holds one command, for a group already in the published tables.
  void Creer(const std::string& ANom) override { Notifier(FPublie, pbe::Paquet(*FBase, {Ajouter(ANom)})); }
  void CreerParIntrus(const std::string& ANom) override
  {
    // The intruder's packet carries a group the published base does not have.
    TPaireBase autre = FInstanciateur->Instancier();
    tcs::TGroupe g;
    g.Nom = ANom;
    // Set by hand here, whereas Ajouter() below leaves the ident alone and goes through
    // CreerArticle().
    g.Ident = 1000;
    // This number belongs to the tables of the second base, so the packet has to be built from
    // that base too, not from the published one.
    const std::uint32_t n = pbe::Groupes(autre)->Ajouter(g);
    Notifier(FIntrus, pbe::Paquet(autre, {n}));
  }
  std::string Noms() override { return pbe::Noms(*FBase); }
  std::string PublierSeconde() override
  {
    TPaireBase seconde = FInstanciateur->Instancier();
    try
    {
      FInstanciateur->SetBasePubliee(seconde.Base.get(), true);
    }
    catch (const Exception& e)
    {
      // The refusal travels back as text, so that the test process can compare it without an
      // exception crossing the call.
      return e.Message();
    }
    return {};
  }

  // Writes straight into the object that the other endpoint's tables hold as their exclusive-use
  // extension, so the new state is there for the next check.
  void DefinirModeExclusif(bool AServeur, bool AClient) override
  {
    FExclusif->Serveur = AServeur;
    FExclusif->Client = AClient;
  }
  // Reads the record without emptying it: a second call repeats the lines of the first, followed
  // by those of newer calls.
  std::string RecusCopie() override
  {
    std::string r;
    for (const auto& c : FCopie->Recus)
      r += pbe::Ligne(c.Membre.Ident, c.Membre.Nom, c.Membre.Groupe, c.Membre.Parrain, c.NumeroGroupe, c.Genre, c.NumeroCible);
    return r;
  }

private:
  std::uint32_t Ajouter(const std::string& ANom)
  {
    tcs::TGroupe g;
    g.Nom = ANom;
    return pbe::Groupes(*FBase)->CreerArticle(g);
  }
  IInterlocuteur* FPublie;
  IInterlocuteur* FIntrus;
  pbe::TInstanciateurEcole* FInstanciateur;
  TPaireBase* FBase;
  cb::TServiceCopie* FCopie;
  pbe::TModeExclusifEssai* FExclusif;
};

// Never blocks, since main() has to keep running the event loop between two checks. A byte sent on
// the input is consumed and ignored; end of input, where read() returns 0, or a read error counts
// as closed.
bool EntreeFermee()
{
  pollfd p{STDIN_FILENO, POLLIN, 0};
  // Zero means nothing to read and a negative value a failed poll, such as one interrupted by a
  // signal: both count as still open.
  if (::poll(&p, 1, 0) <= 0) return false;
  char c;
  return ::read(STDIN_FILENO, &c, 1) <= 0;
}

// A peer serving on its own local socket; the socket's end goes with it.
struct TServi
{
  TRef<TPointDAttacheServeurTubesNommes> Tube;
  TRef<TInterlocuteurServiceCommunication> Point;
};

// Prepares an endpoint without connecting it. main() calls Connecter() later, once the services
// are in its proxy list.
TServi Servir(const std::string& ANomTube, IAttente* AAttente)
{
  TServi s;
  s.Tube = NouveauRef<TPointDAttacheServeurTubesNommes>(ANomTube, 0x40080003u, 0u, 255u, 65536u, 65536u, 50u, "D:(A;;GA;;;WD)");
  auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x10u, AAttente, nullptr);
  auto connecteur = NouveauRef<TConnecteurServiceCommunication>(s.Tube.get(), AAttente, fabrique.get(), 14);
  // Both endpoints have the same functions value but each gets a fresh GUID.
  s.Point = NouveauRef<TInterlocuteurServiceCommunication>(FONCTIONS_BASE_PUBLIEE, connecteur.get(), nullptr, true,
                                                           TKVFactoryGUID::NouveauGUID());
  // The endpoint's notifications go to its images in the copies' processes.
  DeclarerProxiesNotification<TDeclProxyNotificationCommandes>(s.Point->GetGestionnaireCS(),
                                                              CreerInvocateurNotificationInterlocuteur(s.Point.get(), 7).get());
  return s;
}
}  // namespace

// Returns 2 on wrong usage and 3 when the directory or the base can't be set up. In both cases
// "PRET 1" is not printed.
int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s <pipe name>\n", argv[0]);
    return 2;
  }
  // A writable array, because mkdtemp() replaces the X's in place; the unique directory keeps
  // simultaneous runs apart.
  char modele[] = "/tmp/kv-publieur-XXXXXX";
  if (!::mkdtemp(modele)) return 3;
  const std::string dossier = modele;
  auto boucle = CreerBoucleAsio();
  TRef<IAttente> attente = NouveauRef<TAttenteBloquante>(true, boucle.get());
  TServi servi = Servir(argv[1], attente.get());
  TServi serviIntrus = Servir(std::string(argv[1]) + ".intrus", attente.get());
  TRef<TInterlocuteurServiceCommunication> publie = servi.Point, intrus = serviIntrus.Point;
  auto point = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
  point->SetRoutable(true);
  auto instanciateur = NouveauRef<pbe::TInstanciateurEcole>(TRef<IInterlocuteur>(point.get()));
  {
    // The published base on its file, as the main server holds it.
    TPaireBase base = instanciateur->InstancierSur(TRef<IInterlocuteur>(publie.get()));
    // The secret management and the identifier are in place before Creer() makes the file.
    base.Base->DefinirGestionSecret(TGestionSecretChiffrementSymetrique::PourNouvelleBase(instanciateur->Asym, SCC_CertificatConfigure));
    base.Base->NouvelIdentifiant();
    if (!base.Base->SetNomBase(dossier + "/ecole.kvb")) return 3;
    // A null result counts as success, as does one that is not an error.
    if (TRef<IResultat> r = base.Base->Fichier()->Creer(GOF_LectureEcriture); r && r->EstErreur()) return 3;
    for (const char* nom : {"Sixième A", "Cinquième B"})
    {
      tcs::TGroupe g;
      g.Nom = nom;
      pbe::Groupes(base)->CreerArticle(g);
    }
    // Saves the two groups before the base is published, so its file already holds them when the
    // first copy asks.
    static_cast<TNetBaseTrans*>(base.Base.get())->EnregistrerBase();
    instanciateur->RendreRoutable(base.Base.get());
    instanciateur->SetBasePubliee(base.Base.get(), true);
    // The other endpoint also serves calls on its own copy of the tables of groups and members.
    cb::TCopie copie(true);
    intrus->SetContexteSerialisation(copie.Contexte.get());
    auto serviceCopie = CreerServiceInvocable<cb::TServiceCopie>(&intrus->GetListeProxies(), &copie);
    // Its calls carry the exclusive-use and consultation checks.
    auto consultation = NouveauRef<pbe::TConsultationEssai>();
    // The dictionary is shared by the whole process and has to lose this entry before the block
    // ends, as the teardown below sees to.
    TSingletonDictionnaireExtensions::AjouterExtension(IFournisseurModeConsultation::IID, consultation.get());
    auto modes = NouveauRef<pbe::TAppelsModes>();
    intrus->SetGestionDonneesAnnexes(NouveauRef<TGestionDonneesAnnexesNetBase>(modes.get()).get());
    auto service = CreerServiceInvocable<TServicePublieurEssai>(&publie->GetListeProxies(), publie.get(),
                                                                intrus.get(), instanciateur.get(), &base, serviceCopie.get(),
                                                                modes->Exclusif.get());
    auto serviceIntrus = CreerServiceInvocable<TServicePublieurEssai>(&intrus->GetListeProxies(), publie.get(),
                                                                      intrus.get(), instanciateur.get(), &base,
                                                                      serviceCopie.get(), modes->Exclusif.get());
    // Connected only now, with the base published and the services created, so that the first
    // caller finds everything in place.
    publie->Connecter(true);
    intrus->Connecter(true);
    std::printf("PRET 1\n");
    // Standard output to a pipe is buffered in full; without the flush the waiting test would not
    // see the line.
    std::fflush(stdout);
    // Not a wait: the helper serves until the test closes its input.
    while (!EntreeFermee()) AttendreAvecDelai(attente.get(), 10);
    // Teardown goes from the outside in: the base is unlinked first, then the services holding
    // plain pointers to it go, and only then is it closed and destroyed.
    instanciateur->Delier(base.Base.get());
    intrus->SetRoutable(false);
    service = nullptr;
    serviceIntrus = nullptr;
    serviceCopie = nullptr;
    // The endpoint outlives this block, while the copy and the call checks end with it, so both
    // links are cut here.
    intrus->SetContexteSerialisation(nullptr);
    intrus->SetGestionDonneesAnnexes(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IFournisseurModeConsultation::IID);
    base.Base->Fermer();
    base.Base.reset();
  }
  // Runs after the base has closed its file in this directory.
  std::filesystem::remove_all(dossier);
  point->SetRoutable(false);
  // Each endpoint has two references, this one and the one in its TServi. Both are dropped before
  // the wait object their connectors were given.
  intrus = nullptr;
  publie = nullptr;
  serviIntrus = {};
  servi = {};
  attente = nullptr;
  return 0;
}

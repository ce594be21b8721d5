/*
 * Tests the net base object and the journal that replays received command packets, without
 * touching a disk. TMontage assembles the parts: tables, an instantiator that supplies a
 * remembering file and a packet format, and a base whose blocks include one that records the
 * command texts it gets. Packets are built by Paquet from command objects, handed to
 * RecevoirCommandes or to the journal, and end up in the recording block or in the tables, where
 * the tests look at them. The doubles record calls, states and events in plain vectors, so a test
 * that wants only its own traces clears them first. The remaining tests cover the work session,
 * the stream providers, the command target filter and the result messages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/CommandeNotification.h"
#include "framework/database/net/Commandes.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/database/net/Convertisseurs.h"
#include "framework/database/net/FichierReseau.h"
#include "framework/database/net/FiltreCiblesCommandesModification.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/database/net/FournisseursFluxLecture.h"
#include "framework/database/net/GestionNotificationsCommandesModifications.h"
#include "framework/database/net/LectureEcritureCommandesModifications.h"
#include "framework/database/net/ListeNetFormatterClass.h"
#include "framework/database/net/NetBase.h"
#include "framework/database/net/NetDatabaseFormatter.h"
#include "framework/database/net/NetResultat.h"
#include "framework/database/net/NetSessionDeTravail.h"
#include "framework/database/net/ParametresBase.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "tests/framework/database/net/TablesCS.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace net_base_test
{

using namespace tcs;

namespace
{
// --- Blocks and commands of the tests -----------------------------------------

// Records the texts of the commands it receives; an action decides what each does.
class TNetDonneeTemoin : public TCustomNetDonnee
{
public:
  TNetDonneeTemoin(IInterface* ABase, std::string ANom) : TCustomNetDonnee(ABase, std::move(ANom)) {}
  // Filled before Action runs, so a command that Action refuses or throws on is listed too. Tests
  // that replay refused packets clear it between the two attempts.
  std::vector<std::string> Recus;
  // Left empty, each text command succeeds with an empty result. Otherwise its result or exception
  // becomes that of the command.
  std::function<TRef<IResultat>(const std::string&)> Action;

  // Defined further down, because its dynamic_cast needs the complete TCommandeTexte.
  TRef<IResultat> TraiterCommande(TCommandeModification* ACommande) override;
  TRef<IResultat> LirePreambule(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }
  TRef<IResultat> LireContenu(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }
  TRef<IResultat> EcrirePreambule(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }
  TRef<IResultat> EcrireContenu(IFormatter*, TypeClasseFormatSerialisation) override { return {}; }
};

// A command carrying a text to a recording block.
class TCommandeTexte : public TCommandeModification
{
  KV_CLASSE(TCommandeTexte, TCommandeModification)
  explicit TCommandeTexte(TArgCompte = {true}) {}
  TCommandeTexte(TCustomNetDonnee& ACible, std::string ATexte) : TCommandeModification(&ACible), Texte(std::move(ATexte)) {}
  const char* Alias() const override { return "TX"; }
  // The target goes first and the text second. DeserialiserFichierCommandes has to read in the
  // same order, and to read everything, or the size check in LireCommande refuses the packet.
  void SerialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override
  {
    EcrireCible(AFormateur, AFormat);
    AFormateur->WriteString(Texte);
  }
  void DeserialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override
  {
    LireCible(AFormateur, AFormat);
    Texte = AFormateur->ReadString();
  }
  std::string Texte;
};

// Adds nothing to the text command but the ICommandeNotification interface. That alone changes its
// fate: the journal plays it when a packet is run at once and leaves it out when a locked packet
// is replayed.
class TCommandeNotificationTexte : public TCommandeTexte, public virtual ICommandeNotification
{
  KV_CLASSE(TCommandeNotificationTexte, TCommandeTexte)
  KV_INTERFACES(ICommandeNotification)
  using TCommandeTexte::TCommandeTexte;
};

TRef<IResultat> TNetDonneeTemoin::TraiterCommande(TCommandeModification* ACommande)
{
  auto* c = dynamic_cast<TCommandeTexte*>(ACommande);
  // A command of another class is ignored and counts as a success.
  if (!c) return {};
  Recus.push_back(c->Texte);
  return Action ? Action(c->Texte) : TRef<IResultat>();
}

// Packets: "CMD", Int32 size of what follows, the command object.
class TFormatPaquetsEssai : public TNetFormatter
{
  KV_CLASSE(TFormatPaquetsEssai, TNetFormatter)
  using TNetFormatter::TNetFormatter;
  // On a match the tag has been consumed, since LireCommande reads the size straight after it.
  bool CommandeSuivante() override { return ReadStringIfEqual("CMD"); }
  TRef<IResultat> LireCommande(TRef<TCommandeModification>& ACommande) override
  {
    const std::int32_t taille = ReadInteger();
    // Taken after the size was read, so that taille counts from here and does not include its own
    // four bytes.
    const std::int64_t debut = GetStream()->Position();
    TCommandeModification* lue = LireObjetDe<TCommandeModification>(*this, TFSFichierCommandes::Classe());
    // ACommande takes hold of the command before LibererObjetLu gives up the raw pointer; in the
    // reverse order the reference could be taken on a released object.
    ACommande = lue;
    LibererObjetLu(lue);
    // A command that reads fewer or more bytes than it wrote is caught here, before the next tag
    // is looked for at a wrong position.
    if (GetStream()->Position() != debut + taille) return ErreurNet("Commande de taille inattendue");
    return {};
  }
  void EcrireCommande(TCommandeModification* ACommande) override
  {
    WriteString("CMD");
    const std::int64_t p = GetStream()->Position();
    // A placeholder: the size is known only once the object is written. With a tag of 7 bytes p is
    // 7, and an object of 20 bytes ends at 31, so the value put back is 31 - 7 - 4 = 20.
    WriteInteger(0);
    WriteObject(ACommande, TFSFichierCommandes::Classe());
    const std::int64_t fin = GetStream()->Position();
    GetStream()->SetPosition(p);
    WriteInteger(static_cast<std::int32_t>(fin - p - 4));
    // Back to the end, otherwise the next command would overwrite this one's object.
    GetStream()->SetPosition(fin);
  }
};

// Makes the formatter either directly on a file or on top of another formatter. TMontage::Paquet
// uses the second way, over a binary formatter in memory.
class TClasseFormatPaquetsEssai : public TNetFormatterClasse
{
public:
  const char* Nom() const override { return "TFormatPaquetsEssai"; }
  TNetFormatter* CreerSurFichier(IFichierNetBase* AFichier, TRef<IInterface> ASource) const override
  {
    return Nouveau<TFormatPaquetsEssai>(this, AFichier, std::move(ASource));
  }
  TNetFormatter* CreerSurFormateur(IFormatter* AFormateur, TRef<IInterface> ASource) const override
  {
    return Nouveau<TFormatPaquetsEssai>(this, AFormateur, std::move(ASource));
  }
};
// Handed around by address as a TNetFormatterClass, so it has static lifetime and outlives the
// montages that take it by default.
const TClasseFormatPaquetsEssai s_formatPaquets;
}  // namespace

KV_CLASSE_IMPL_CREABLE(TCommandeTexte, &KvCreerObjet<TCommandeTexte>)
KV_CLASSE_IMPL_CREABLE(TCommandeNotificationTexte, &KvCreerObjet<TCommandeNotificationTexte>)
KV_CLASSE_IMPL(TFormatPaquetsEssai)
KV_DECLARER_META_INFO(TCommandeTexte)
KV_DECLARER_META_INFO(TCommandeNotificationTexte)

namespace
{
// --- A file that only remembers what it is told ----------------------------------

class TFichierEssai : public TObjetInterfacable, public virtual IFichierNetBase, public virtual INetEnvoiPartiel
{
  KV_CLASSE(TFichierEssai, TObjetInterfacable)
  KV_INTERFACES(IFichierNetBase, INetEnvoiPartiel)
  explicit TFichierEssai(IBaseFichierNet* ABase) : TObjetInterfacable(true), FBase(ABase) {}

  // Set by EcrireCommandes or directly by a test, and cleared by a Flush that succeeds.
  bool NonFlushees = false;
  bool FlushEchoue = false;
  // True from the start, so that the base sees an open file without any call to Creer or Ouvrir.
  bool Ouvert = true;
  int Activations = 0, Desactivations = 0;
  // Not owned. A block removes itself from here when it is deleted, through the subscription made
  // in SuivreNetDonnee.
  std::vector<TCustomNetDonnee*> Suivies;
  std::string Nom;

  void SetExtension(const std::string&) override {}
  std::string GetExtension() override { return ".tst"; }
  std::string GetNomComplet() override { return Nom; }
  // A name containing "refuse" gives an error and leaves Nom as it was, which lets a test see what
  // the base does with a rejected name.
  TRef<IResultat> SetNomFichier(const std::string& ANom, bool) override
  {
    if (ANom.find("refuse") != std::string::npos) return ErreurNet("nom refusé");
    Nom = ANom;
    return {};
  }
  bool EstOuvertValide() override { return Ouvert; }
  bool Existe() override { return true; }
  bool Supprimer() override { return false; }
  ~TFichierEssai() override { Reseau.reset(); }
  TFichierReseau* GetFichierReseau() override { return Reseau.get(); }
  // Takes ownership of ANouveau and gives the previous object back to the caller undeleted. The
  // release has to come before the reset, which would otherwise destroy the previous one. The
  // stream providers' tests rely on getting the very same object back afterwards.
  TFichierReseau* SetFichierReseau(TFichierReseau* ANouveau) override
  {
    TFichierReseau* avant = Reseau.release();
    Reseau.reset(ANouveau);
    return avant;
  }
  TPossede<TFichierReseau> Reseau;
  IBaseFichierNet* GetBase() override { return FBase; }
  TRef<IResultat> VerifierCopie(const std::string&) override { return {}; }
  TRef<IResultat> CopierVers(const std::string&, bool) override { return {}; }
  void CopierDansFormateur(IFormatter*, bool) override {}
  bool Envoyer(IEnvoyeurFichierNetBase*, ITransformateurFichierNetBase*, std::int32_t, TDateTime) override { return false; }
  TRef<IResultat> Creer(TypeModeOuvertureFichier) override { return {}; }
  TRef<IResultat> Ouvrir(TypeModeOuvertureFichier, bool) override { return {}; }
  void Fermer() override { Ouvert = false; }
  void Flush() override
  {
    // Throws before the flag is cleared, so the data still counts as unwritten after a failed
    // flush.
    if (FlushEchoue) throw EExceptionEcritureFichierPhysique(ErreurNet("Erreur Flush"));
    NonFlushees = false;
  }
  std::int64_t Taille() override { return 0; }
  bool FormatParticulier() override { return false; }
  void Reouvrir(bool) override {}
  // Returns the block's zero-based rank: the third block tracked makes the size 3 and gets 2.
  std::int32_t SuivreNetDonnee(TCustomNetDonnee* ADonnee) override
  {
    Suivies.push_back(ADonnee);
    // When a version change rebuilds the registry the old blocks are deleted. Without this
    // subscription their pointers would stay in Suivies.
    ADonnee->AbonnerOnDelete([this](TCustomNetDonnee* D) { std::erase(Suivies, D); });
    return static_cast<std::int32_t>(Suivies.size()) - 1;
  }
  bool DonneesNonFlushees() override { return NonFlushees; }
  // The commands themselves are dropped. Only the fact that something is waiting to be flushed is
  // kept.
  TRef<IResultat> EcrireCommandes(const std::vector<TypeCommandeSerialisee>&) override
  {
    NonFlushees = true;
    return {};
  }
  void Lire(TRef<IResultat>&, TypeStrategieCertificatChiffrement, std::vector<std::string>*, IProgression*) override {}
  void Ecrire(TRef<IResultat>&, IFormatter*, TypeStrategieCertificatChiffrement, TDateTime, bool, bool, bool, IProgression*,
              bool) override
  {
  }
  void LireParametres(IFormatter*) override {}
  void EcrireParametres(IFormatter*) override {}
  void PermuterNetDonnees(const std::string&, const std::string&) override {}
  TRef<IAbonneEnvoiPartiel> GetAbonneEnvoiPartiel() override { return {}; }
  void SetAbonneEnvoiPartiel(TRef<IAbonneEnvoiPartiel>) override {}
  const std::vector<TCustomNetDonnee*>& NetDonneesSuivies() override { return Suivies; }

  void SurActivationEnvoiPartiel() override { ++Activations; }
  void SurDesactivationEnvoiPartiel() override { ++Desactivations; }
  // Derived from the two counters, so it is true only while there has been one more activation
  // than deactivations, or more.
  bool GetEnvoiPartiel() override { return Activations > Desactivations; }
  void SetEnvoiPartiel(bool) override {}

private:
  // Not owned: the base is the one that had this file created.
  IBaseFichierNet* FBase;
};

// --- The test base: groups and members of the shared schema, plus a recording block --

template <class TRecord>
class TNetTableEssai : public TNetXiType<TRecord, TRecord>
{
public:
  using TNetXiType<TRecord, TRecord>::TNetXiType;
  // Points at the vector of the base that registers the table, so all tables write to one list and
  // the order between them can be checked. Null records nothing.
  std::vector<std::string>* Etats = nullptr;
  // State 5 reaching the groups table is recorded as "groupes+5", and its removal as "groupes-5".
  void SurAjoutEtatBase(std::int32_t AEtat) override
  {
    if (Etats) Etats->push_back(this->Nom() + "+" + std::to_string(AEtat));
  }
  void SurRetraitEtatBase(std::int32_t AEtat) override
  {
    if (Etats) Etats->push_back(this->Nom() + "-" + std::to_string(AEtat));
  }

protected:
  // The stored record and the net record are the same type here, so both conversions are plain
  // copies that cannot fail.
  TRef<IResultat> VersArticle(const TRecord& ANet, TRecord& AArticle, std::int32_t) override
  {
    AArticle = ANet;
    return {};
  }
  TRef<IResultat> VersNet(const TRecord& AArticle, TRecord& ANet, std::int32_t, std::uint32_t) override
  {
    ANet = AArticle;
    return {};
  }
};

// The real base with its block registration supplied by the test. Each registration makes new
// blocks and refreshes the raw pointers below, which the registry's owned objects stand behind.
class TNetBaseEssai : public TNetBase
{
public:
  using TNetBase::TNetBase;
  std::vector<std::string> Etats;
  // Not owned, and replaced each time the blocks are registered again. Go through
  // TMontage::Temoin() rather than keeping the pointer across a version change.
  TNetDonneeTemoin* Temoin = nullptr;
  // Counts registrations, including the one made while the montage is set up, so tests compare it
  // with a value read beforehand.
  int Enregistrements = 0;
  // Read during registration, so it has to be set before Initialiser, as TMontage does.
  bool AvecNotifications = false;
  TNetDonneeNotification* Notifications = nullptr;

protected:
  // The order is part of what the tests expect: groups come first in TablesNet() and receive
  // states before members, and the recording block is not a table and so does not appear there.
  void EnregistrerNetDonneesCorps() override
  {
    ++Enregistrements;
    auto* base = static_cast<IBaseFichierNet*>(this);
    auto* bx = static_cast<TBaseXiEcole*>(BaseXi());
    auto groupes = TPossede<TCustomNetDonnee>(Nouveau<TNetTableEssai<TGroupe>>(base, bx->Groupes, "groupes",
                                                                                std::vector<std::uint32_t>{1}, TypeInfosArticle{}));
    // Set before the table is handed over, so that it records from the first state it is told of.
    static_cast<TNetTableEssai<TGroupe>*>(groupes.get())->Etats = &Etats;
    EnregistrerNetDonnee(std::move(groupes));
    auto membres = TPossede<TCustomNetDonnee>(Nouveau<TNetTableEssai<TMembre>>(base, bx->Membres, "membres",
                                                                                std::vector<std::uint32_t>{1}, TypeInfosArticle{}));
    static_cast<TNetTableEssai<TMembre>*>(membres.get())->Etats = &Etats;
    EnregistrerNetDonnee(std::move(membres));
    auto temoin = TPossede<TCustomNetDonnee>(Nouveau<TNetDonneeTemoin>(base, "temoin"));
    // Read before the move below, which leaves the local owner empty.
    Temoin = static_cast<TNetDonneeTemoin*>(temoin.get());
    EnregistrerNetDonnee(std::move(temoin));
    // The notification block is optional because it would be one more block tracked by the file,
    // and the state test counts exactly three.
    if (!AvecNotifications) return;
    auto notifications = TPossede<TCustomNetDonnee>(Nouveau<TNetDonneeNotification>(base));
    Notifications = static_cast<TNetDonneeNotification*>(notifications.get());
    EnregistrerNetDonnee(std::move(notifications));
  }
};

// Names are looked up among the base's blocks first.
class TContexteEssai : public TContexteSerialisation
{
  KV_CLASSE(TContexteEssai, TContexteSerialisation)
  explicit TContexteEssai(TNetBase* ABase) : FBase(ABase) {}
  // A block's name wins over whatever the inherited context knows. Any other name goes to the
  // inherited lookup, so a command aimed at a block this base does not have is not resolved here.
  bool TryGetObjet(const std::string& ANom, TObject*& AObjet) override
  {
    if (TCustomNetDonnee* d = FBase->NetDonneeParNom(ANom))
    {
      AObjet = d;
      return true;
    }
    return TContexteSerialisation::TryGetObjet(ANom, AObjet);
  }

private:
  TNetBase* FBase;
};

// Gives the base a fixed program identity, so that version comparisons do not depend on how the
// tests were built.
class TPersonnalisationEssai : public TObjetInterfacable, public virtual IPersonnalisationApplicationNetBase
{
  KV_CLASSE(TPersonnalisationEssai, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationApplicationNetBase)
  TPersonnalisationEssai() : TObjetInterfacable(true) {}
  TypeVersion Version{1, 2, 3, 4};
  TypeVersion VersionProgramme() override { return Version; }
  TypeProduitKovalin Produit() override { return PKV_CSTEST; }
  TypeGenreApplicationKovalin GenreApplication() override { return GAI_Zororo; }
  TypePaysDistribution PaysDistribution() override { return FRANCE; }
  std::string FormaterVersion(const TypeVersion& AVersion) override { return AVersion.EnChaine(); }
};

// The small instantiator of the tests: a remembering file, the test context, the
// work session, the packet format.
class TInstanciateurEssai : public TObjetInterfacable, public virtual IPersonnalisationNetBase
{
  KV_CLASSE(TInstanciateurEssai, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationNetBase)
  TInstanciateurEssai() : TObjetInterfacable(true) {}
  // Shared with the base, which receives the same object from CreerFichier. It is empty until the
  // base asks for its file, and would refer to the newest one if it asked again.
  TRef<TFichierEssai> Fichier;
  // The base-file format instead of the packet format of the tests.
  TNetFormatterClass Format = &s_formatPaquets;
  // Names of the binding and closing calls in the order received. Relier leaves no trace here.
  std::vector<std::string> Appels;

  TRef<IContexteSerialisation> CreerContexteSerialisation(TNetBase* ABase) override { return NouveauRef<TContexteEssai>(ABase); }
  TRef<IFichierNetBase> CreerFichier(TNetBase* ABase) override
  {
    Fichier = NouveauRef<TFichierEssai>(ABase);
    return Fichier;
  }
  std::vector<TypeModeOuvertureFichier> ModesOuvertureParDefaut() override { return {GOF_LectureEcriture}; }
  // The session works on the tables of the base that asks for it, and reports to the manager it is
  // given.
  TRef<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire, TNetBase* ABase,
                                                IControleBase* AControle) override
  {
    return NouveauRef<TNetSessionDeTravail>(ABase->BaseXi(), AGestionnaire, AControle);
  }
  TRef<IApplicateurPatchs> AppliquerPatchs(TNetBase*) override { return {}; }
  void RendreRoutable(TNetBase*) override { Appels.push_back("RendreRoutable"); }
  void Lier(TNetBase*) override { Appels.push_back("Lier"); }
  void Delier(TNetBase*) override { Appels.push_back("Delier"); }
  void AvantFermeture(TNetBase*, bool, bool) override { Appels.push_back("AvantFermeture"); }
  // Uses Format as it stands at the time of the call, which is why TMontage sets it before the
  // base is created.
  TRef<IListeNetFormatterClass> ListeNetFormatterClass() override
  {
    return NouveauRef<TListeNetFormatterClassFixe>(nullptr, Format, std::vector<TNetFormatterClass>{Format});
  }
  TRef<IInterface> CreerVerification(TBaseXi*) override { return {}; }
  bool GestionPersonnalisee() override { return true; }
  void ApresEnteteLu(TNetBase*) override { Appels.push_back("ApresEnteteLu"); }
  TRef<IAbonneEnvoiPartiel> AbonneEnvoiPartiel() override { return {}; }
  void Relier(TNetBase*) override {}
};
}  // namespace

KV_CLASSE_IMPL(TFichierEssai)
KV_CLASSE_IMPL(TContexteEssai)
KV_CLASSE_IMPL(TPersonnalisationEssai)
KV_CLASSE_IMPL(TInstanciateurEssai)

namespace
{
// One base of the test schema with its instantiator; events recorded.
struct TMontage
{
  // Declared before Base, like the instantiator and the customisation, so that everything the base
  // was given is destroyed after it.
  TBaseXiEcole BaseXi;
  TRef<TInstanciateurEssai> Instanciateur = NouveauRef<TInstanciateurEssai>();
  TRef<TPersonnalisationEssai> Personnalisation = NouveauRef<TPersonnalisationEssai>();
  // Before the base: its destruction is an event too.
  std::vector<TypeEvenementNetBase> Evenements;
  TPossede<TNetBaseEssai> Base;

  // The order matters throughout: the format is chosen before the base can ask for it, the tables
  // are built before blocks are laid over them, and the notification option is set before
  // Initialiser.
  explicit TMontage(std::uint8_t AOptions = 0, std::int32_t AGenre = 0, TNetFormatterClass AFormat = &s_formatPaquets,
                    bool ANotifications = false)
  {
    Instanciateur->Format = AFormat;
    BaseXi.Construire();
    Base.reset(Nouveau<TNetBaseEssai>(AGenre, &BaseXi, AOptions, Instanciateur, Personnalisation));
    Base->AvecNotifications = ANotifications;
    Base->Initialiser();
    // Subscribed after Initialiser, so events raised there are not recorded. Those of the version
    // change below are, hence the clearing of Evenements in the tests that compare the whole list.
    Base->GestionnaireEvenements().GetInvocateur<TEvenementNetBase>().Abonner(
        [this](TNetBase*, TypeEvenementNetBase E) { Evenements.push_back(E); });
    Base->AppliquerVersion({1, 2, 3, 4}, false);
  }
  TFichierEssai& Fichier() { return *Instanciateur->Fichier; }
  // Looks the block up through the base at each call, so it follows a rebuilt registry.
  TNetDonneeTemoin& Temoin() { return *Base->Temoin; }

  // A packet of the commands, as the base it copies would send it.
  TBytes Paquet(const std::vector<TRef<TCommandeModification>>& ACommandes)
  {
    TMemoryStream flux;
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    TPossede<TNetFormatter> net(Instanciateur->Format->CreerSurFormateur(f.get(), nullptr));
    for (const auto& c : ACommandes) net->EcrireCommande(c.get());
    return flux.ToBytes();
  }
  // The notification, if there is one, is the last command of the packet. An empty ANotification
  // adds none.
  TBytes PaquetTextes(const std::vector<std::string>& ATextes, const std::string& ANotification = {})
  {
    std::vector<TRef<TCommandeModification>> c;
    for (const auto& t : ATextes) c.push_back(NouveauRef<TCommandeTexte>(Temoin(), t));
    if (!ANotification.empty()) c.push_back(NouveauRef<TCommandeNotificationTexte>(Temoin(), ANotification));
    return Paquet(c);
  }
};
}  // namespace

// --- Base object ---------------------------------------------------------------------

TEST(NetBase, EtatsTransmisAChaqueTableDansLOrdre)
{
  TMontage m;
  // Three blocks are registered but only two are tables.
  ASSERT_EQ(m.Base->TablesNet().size(), 2u);
  m.Base->AjouterEtat(EtatBaseEnvoiPartiel);
  m.Base->AjouterEtat(EtatBaseEnvoiPartiel);  // present: nothing
  m.Base->AjouterEtat(EtatBaseChargee);
  m.Base->RetirerEtat(EtatBaseEnvoiPartiel);
  m.Base->RetirerEtat(EtatBaseEnvoiPartiel);  // absent: nothing
  // Two effective additions and one effective removal, each passed to both tables, give six
  // entries. The repeated calls add none.
  EXPECT_EQ(m.Base->Etats, (std::vector<std::string>{"groupes+5", "membres+5", "groupes+13", "membres+13", "groupes-5",
                                                     "membres-5"}));
  EXPECT_TRUE(m.Base->EtatPresent(EtatBaseChargee));
  EXPECT_FALSE(m.Base->EtatPresent(EtatBaseEnvoiPartiel));
  // The file's partial sending follows state 5, once each way.
  EXPECT_EQ(m.Fichier().Activations, 1);
  // Adding state 13 in between leaves the file alone, and the second removal is not passed on.
  EXPECT_EQ(m.Fichier().Desactivations, 1);
  // Out-of-range states are neither kept nor passed on.
  m.Base->AjouterEtat(32);
  m.Base->AjouterEtat(-1);
  // Still the six entries counted above.
  EXPECT_EQ(m.Base->Etats.size(), 6u);
  // The file tracks every block, in registration order.
  EXPECT_EQ(m.Fichier().Suivies.size(), 3u);
}

// A base needs a reason to accept commands, and some states withdraw the permission even when the
// reason is there.
TEST(NetBase, CommandesAutoriseesSelonLesEtats)
{
  struct Cas
  {
    const char* Nom;
    std::vector<std::int32_t> Etats;
    bool Attendu;
  };
  // EtatBaseLectureStream or state 17 is enough alone. Next to EtatBaseLectureStream, any one of
  // EtatBaseLectureStreamLocal, 16 or 18 turns the answer to false.
  const Cas cas[] = {
      {"aucun", {}, false},
      {"copie publiée", {EtatBaseLectureStream}, true},
      {"flux local", {EtatBaseLectureStream, EtatBaseLectureStreamLocal}, false},
      {"correction, première passe", {17}, true},
      {"copie en seconde passe", {EtatBaseLectureStream, 18}, false},
      {"copie en état 16", {EtatBaseLectureStream, 16}, false},
  };
  for (const Cas& c : cas)
  {
    // A new base per case, because states add up on the same object.
    TMontage m;
    for (std::int32_t e : c.Etats) m.Base->AjouterEtat(e);
    EXPECT_EQ(m.Base->CommandesAutorisees(), c.Attendu) << c.Nom;
  }
}

// Which part of the version moves decides what follows: the blocks, the identifier and the
// converters each react to a different condition.
TEST(NetBase, ChangementDeVersionEtIdentifiant)
{
  struct Cas
  {
    const char* Nom;
    TypeVersion Nouvelle;
    // The value 2, that is bit 1, keeps the identifier through a major change. The blocks are
    // rebuilt all the same.
    std::uint8_t Options;
    // Passed as the second argument of AppliquerVersion. It also decides whether VersionFichier is
    // compared at the end.
    bool Verifier;
    // Expected when the first or second number grows. Going back from 1.2 to 1.1 keeps the
    // identifier.
    bool NouvelIdentifiant;
    bool RegistreRefait;
    // Expected only when the change is verified and the version really differs, be it by the
    // fourth number alone.
    bool Convertisseurs;
  };
  // The base is at 1.2.3.4.
  const Cas cas[] = {
      {"même version", {1, 2, 3, 4}, 0, true, false, false, false},
      {"quatrième nombre seul, vérifiée", {1, 2, 3, 9}, 0, true, false, false, true},
      {"quatrième nombre seul, sans vérification", {1, 2, 3, 9}, 0, false, false, false, false},
      {"troisième nombre", {1, 2, 4, 0}, 0, false, false, true, false},
      {"mineure", {1, 3, 0, 0}, 0, false, true, true, false},
      {"majeure", {2, 0, 0, 0}, 0, false, true, true, false},
      {"majeure, option bit 1", {2, 0, 0, 0}, 2, false, false, true, false},
      {"plus ancienne", {1, 1, 0, 0}, 0, true, false, true, true},
  };
  for (const Cas& c : cas)
  {
    TMontage m(c.Options);
    // A known value, so that a renewed identifier can be told from a kept one.
    m.Base->DefinirIdentifiantBase("{00000000-0000-0000-0000-000000000001}");
    m.Evenements.clear();
    TNetDonneeTemoin* temoinAvant = &m.Temoin();
    const int enregistrements = m.Base->Enregistrements;
    m.Base->AppliquerVersion(c.Nouvelle, c.Verifier);
    EXPECT_EQ(m.Base->VersionBase(), c.Nouvelle) << c.Nom;
    const bool renouvele = m.Base->IdentifiantBase() != "{00000000-0000-0000-0000-000000000001}";
    EXPECT_EQ(renouvele, c.NouvelIdentifiant) << c.Nom;
    if (renouvele)
    {
      // 32 hexadecimal digits, four dashes and two braces make 38 characters.
      EXPECT_EQ(m.Base->IdentifiantBase().size(), 38u) << c.Nom;
      EXPECT_EQ(std::count(m.Evenements.begin(), m.Evenements.end(), evt_ChangementIdentifiantBase), 1) << c.Nom;
    }
    // The setup has already registered the blocks, so only the difference counts.
    EXPECT_EQ(m.Base->Enregistrements - enregistrements, c.RegistreRefait ? 1 : 0) << c.Nom;
    // The addresses are compared only when the blocks should have been kept. After a rebuild the
    // new block might be allocated where the old one was, so a difference could not be relied on.
    if (!c.RegistreRefait)
    {
      EXPECT_EQ(&m.Temoin(), temoinAvant) << c.Nom;
    }
    // A rebuild replaces the tables instead of adding two more to the old ones.
    EXPECT_EQ(m.Base->TablesNet().size(), 2u) << c.Nom;
    EXPECT_EQ(m.Base->Convertisseurs() != nullptr, c.Convertisseurs) << c.Nom;
    if (c.Verifier)
    {
      EXPECT_EQ(m.Base->VersionFichier(), c.Nouvelle) << c.Nom;
    }
  }
}

// Follows a flush request through its states, then makes the file fail: the base closes itself and
// reports that the server has to stop.
TEST(NetBase, UnFlushEchoueFermeLaBase)
{
  TMontage m;
  // Marked as loaded so that closing has something to undo, which is what evt_ChargementBaseChange
  // reports below.
  m.Base->AjouterEtat(EtatBaseChargee);
  // A flush request is pending until it runs.
  EXPECT_TRUE(m.Base->DemanderFlush());
  EXPECT_FALSE(m.Base->DemanderFlush());
  // Running the request ends it even without data to write, so the next DemanderFlush returns true
  // again.
  m.Base->ExecuterFlush();  // nothing unwritten: nothing to do
  EXPECT_TRUE(m.Base->DemanderFlush());
  m.Fichier().NonFlushees = true;
  m.Base->ExecuterFlush();
  EXPECT_FALSE(m.Fichier().NonFlushees);
  EXPECT_TRUE(m.Fichier().Ouvert);

  m.Fichier().NonFlushees = true;
  m.Fichier().FlushEchoue = true;
  m.Evenements.clear();
  // Caught by hand because the text is checked as well as the type.
  try
  {
    m.Base->ExecuterFlush();
    FAIL() << "le flush aurait dû échouer";
  }
  catch (const EExceptionArretServeurNecessaire& e)
  {
    // The file's "Erreur Flush" does not come out as it is: the general write error prefix stands
    // in place of its first word.
    EXPECT_STREQ(e.what(), "Erreur écriture fichier : Flush");
  }
  EXPECT_FALSE(m.Fichier().Ouvert);
  EXPECT_FALSE(m.Base->Chargee());
  // The first event comes before anything is closed, the loaded state changes next, and the last
  // one follows the closing.
  EXPECT_EQ(m.Evenements, (std::vector<TypeEvenementNetBase>{evt_AvantFermetureBase, evt_ChargementBaseChange,
                                                             evt_ApresFermetureBase}));
  // The list was not cleared in this test, so it also shows that setting up the base made none of
  // the recorded calls.
  EXPECT_EQ(m.Instanciateur->Appels, (std::vector<std::string>{"AvantFermeture", "Delier"}));
  // A new request is accepted after the failure.
  EXPECT_TRUE(m.Base->DemanderFlush());
}

TEST(NetBase, FermerVideLesTablesEtApresEnteteRelieLaBase)
{
  TMontage m;
  TGroupe g;
  g.Nom = "Seconde";
  m.BaseXi.Groupes->CreerArticle(g);
  ASSERT_EQ(m.BaseXi.Groupes->NombreArticles(), 1);
  // The change started the work session.
  EXPECT_TRUE(m.Base->Session()->EstActive());
  // Closing empties the tables in memory as well, not just the file.
  m.Base->Fermer();
  EXPECT_EQ(m.BaseXi.Groupes->NombreArticles(), 0);

  m.Instanciateur->Appels.clear();
  m.Evenements.clear();
  m.Base->ApresEnteteLu();
  // The old binding is undone before the base is made routable, and both come after the
  // instantiator has been told of the header.
  EXPECT_EQ(m.Instanciateur->Appels, (std::vector<std::string>{"ApresEnteteLu", "Delier", "RendreRoutable"}));
  EXPECT_EQ(m.Evenements, (std::vector<TypeEvenementNetBase>{evt_GestionProxiesSurOuvertureBase}));
  // A corrective re-read keeps its binding.
  m.Instanciateur->Appels.clear();
  // With this state on, ApresEnteteLu stops after telling the instantiator: neither Delier nor
  // RendreRoutable is called.
  m.Base->AjouterEtat(EtatBaseRelectureCorrective);
  m.Base->ApresEnteteLu();
  EXPECT_EQ(m.Instanciateur->Appels, (std::vector<std::string>{"ApresEnteteLu"}));
}

TEST(NetBase, NomFlagsClientEtControle)
{
  TMontage m;
  EXPECT_TRUE(m.Base->SetNomBase("/tmp/essai/base.tst"));
  EXPECT_EQ(m.Base->NomBase(), "/tmp/essai/base.tst");
  EXPECT_EQ(m.Evenements.back(), evt_NomBaseChange);
  m.Evenements.clear();
  // The file double refuses this name. The base then keeps the former name and raises no event, so
  // name and file stay in agreement.
  EXPECT_FALSE(m.Base->SetNomBase("/tmp/essai/refuse.tst"));
  EXPECT_EQ(m.Base->NomBase(), "/tmp/essai/base.tst");
  EXPECT_EQ(m.Fichier().Nom, "/tmp/essai/base.tst");
  EXPECT_TRUE(m.Evenements.empty());

  // Writing as a client base needs one of the two client flags.
  EXPECT_THROW(m.Base->VerifierEcritureBaseClient(), Exception);
  // Flag 1 alone is enough to allow writing, and setting it does not set flag 0.
  m.Base->DefinirFlagBaseClient1(true);
  EXPECT_NO_THROW(m.Base->VerifierEcritureBaseClient());
  EXPECT_FALSE(m.Base->FlagBaseClient0());
  m.Base->DefinirFlagsBase(FlagEnteteBaseClient0);
  EXPECT_TRUE(m.Base->FlagBaseClient0());

  // A kind other than 0 simulates unless state 24.
  TMontage autre(0, 1);
  // The montage was built with kind 1, and simulation is on from the start.
  EXPECT_TRUE(autre.Base->EnSimulation());
  autre.Base->AjouterEtat(EtatBaseNonSimulee);
  EXPECT_FALSE(autre.Base->EnSimulation());
}

// A provider replaces the file's network file for the time of a read and puts the original back.
// Three sources are tried: a copy of the open file, a block inside another stream, and a stream
// used in place.
TEST(NetBase, FournisseursDeFluxDeLecture)
{
  TMontage m;
  TFichierEssai& fichier = m.Fichier();
  const TBytes contenu{1, 2, 3, 4, 5};
  // Reads the whole of whatever stream is installed at the time of the call. It rewinds first, so
  // the result does not depend on where the provider left the position.
  auto lu = [&]() {
    TStream* f = fichier.GetFichierReseau()->Flux();
    f->SetPosition(0);
    TBytes b(static_cast<std::size_t>(f->GetSize()));
    f->ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
    return b;
  };
  // No open file: the locked-files provider refuses.
  auto verrouilles = NouveauRef<TFournisseurFluxLectureFichiersVerrouilles>();
  // The file has no network file yet, so there is nothing to copy from.
  EXPECT_THROW(verrouilles->Installer(&fichier), EExceptionLectureFichier);

  auto* ouvert = new TMemoryStream;
  ouvert->LoadFromBytes(contenu);
  fichier.SetFichierReseau(Nouveau<TFichierReseau>(ouvert, true));
  // Kept to check by address that each Restaurer brings back the same object and not an equal one.
  TFichierReseau* propre = fichier.GetFichierReseau();
  verrouilles->Installer(&fichier);
  EXPECT_NE(fichier.GetFichierReseau(), propre);
  EXPECT_EQ(lu(), contenu);  // a copy in memory
  verrouilles->Restaurer(&fichier);
  EXPECT_EQ(fichier.GetFichierReseau(), propre);

  // A block carried inside another stream: Int32 size, then the bytes.
  TMemoryStream source;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&source, false));
  // The stream ends up as a size at 0 to 3, "abc" at 4 to 6, and a second size at 7 to 10 with
  // nothing after it.
  f->WriteInteger(3);
  f->WriteRaw("abc", 3);
  f->WriteInteger(99);
  source.SetPosition(0);
  auto agglomere = NouveauRef<TFournisseurFluxLectureFluxAgglomere>(f.get());
  agglomere->Installer(&fichier);
  EXPECT_EQ(lu(), (TBytes{'a', 'b', 'c'}));
  agglomere->Restaurer(&fichier);
  // Four bytes of size and three of content: the source stands exactly after the block, ready for
  // whatever follows it.
  EXPECT_EQ(source.Position(), 7);
  // A size beyond the bytes left is refused before anything is allocated.
  source.SetPosition(7);
  // The size read is 99 while no byte is left after it.
  EXPECT_THROW(NouveauRef<TFournisseurFluxLectureFluxAgglomere>(f.get())->Installer(&fichier), EExceptionLectureStream);
  // A refused Installer leaves the file with its own network file, so no Restaurer is needed.
  EXPECT_EQ(fichier.GetFichierReseau(), propre);

  // The source's own stream, in place.
  auto brut = NouveauRef<TFournisseurFluxLectureFluxMemoireBrut>(f.get());
  brut->Installer(&fichier);
  // Compared by address: this provider copies nothing.
  EXPECT_EQ(fichier.GetFichierReseau()->Flux(), &source);
  // Without it the file would still refer to source, a local that is destroyed before the montage.
  brut->Restaurer(&fichier);
  EXPECT_EQ(fichier.GetFichierReseau(), propre);
}

// Covers the subscription of the base to its peer, then the filter that stops command streams from
// going to peers that are not listed.
TEST(NetBase, FiltreDesCiblesDeCommandes)
{
  TMontage m;
  auto ancien = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
  auto nouveau = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
  m.Base->SetInterlocuteur(ancien);
  EXPECT_EQ(ancien->GetAbonnes().Nombre(), 1u);
  m.Base->SetInterlocuteur(nouveau);
  // Changing the peer removes the subscription held on the former one, so the base does not react
  // to both.
  EXPECT_EQ(ancien->GetAbonnes().Nombre(), 0u);
  EXPECT_EQ(nouveau->GetAbonnes().Nombre(), 1u);
  EXPECT_EQ(m.Base->IdInterlocuteur(), nouveau->GetIdentifiant());

  TFiltreCiblesCommandesModification& filtre = m.Base->FiltreCibles();
  auto copie = NouveauRef<TInterlocuteur>(0x2, nullptr, nullptr, false);
  const TGUID autre = TKVFactoryGUID::NouveauGUID();
  filtre.Ajouter(copie->GetIdentifiant());
  filtre.Ajouter(autre);
  // The second addition of the same identifier has no effect, hence two entries and not three.
  filtre.Ajouter(autre);
  EXPECT_EQ(filtre.Identifiants().size(), 2u);
  struct Cas
  {
    const char* Nom;
    TGUID Cible;
    std::int32_t Autorisations;
    // The permission is an in and out parameter: Avant goes in, Apres is what the filter leaves.
    bool Avant, Apres;
  };
  // Only a notification carrying AutorisationFluxCommandes is filtered, whatever other bits come
  // with it. Being listed does not turn a refusal into a permission, as the third case shows with
  // a listed target.
  const Cas cas[] = {
      {"commande vers une copie listée", copie->GetIdentifiant(), AutorisationFluxCommandes | 0x10, true, true},
      {"commande vers un pair absent", TKVFactoryGUID::NouveauGUID(), AutorisationFluxCommandes, true, false},
      {"commande déjà refusée", autre, AutorisationFluxCommandes, false, false},
      {"autre notification", TKVFactoryGUID::NouveauGUID(), 0x10, true, true},
  };
  for (const Cas& c : cas)
  {
    // A fresh variable for each case, because the filter may change it.
    bool autorise = c.Avant;
    filtre.SurEnvoiNotification(nouveau.get(), c.Cible, c.Autorisations, autorise);
    EXPECT_EQ(autorise, c.Apres) << c.Nom;
  }
  // A peer that leaves is forgotten.
  filtre.SurDeconnexion(copie.get());
  EXPECT_FALSE(filtre.Contient(copie->GetIdentifiant()));
  EXPECT_TRUE(filtre.Contient(autre));
  // Destroying the base ends its subscription to the peer. The filtre reference points into the
  // base and must not be used after this.
  m.Base.reset();
  EXPECT_EQ(nouveau->GetAbonnes().Nombre(), 0u);
}

// --- Received commands ------------------------------------------------------------------

TEST(JournalCommandes, PaquetsRecusVerrouillesRejouesALaLiberation)
{
  TMontage m;
  std::vector<std::string> annonces;
  class TAbonne : public TObjetInterfacable, public virtual IAbonneExecutionCommandesSurClient
  {
  public:
    explicit TAbonne(std::vector<std::string>& A) : TObjetInterfacable(true), FA(A) {}
    // Records and then throws, to show that a failing subscriber stops neither the commands nor
    // the call to FinExecutionCommandes.
    void DebutExecutionCommandes(bool E) override
    {
      FA.push_back(std::string("début ") + (E ? "émetteur" : "autre"));
      throw Exception("un abonné échoue");  // journaled, the packet goes on
    }
    void FinExecutionCommandes(bool E) override { FA.push_back(std::string("fin ") + (E ? "émetteur" : "autre")); }
    std::vector<std::string>& FA;
  };
  AbonnerExecutionCommandesSurClient(m.Base->GestionnaireEvenements(), NouveauRef<TAbonne>(annonces));

  m.Base->VerrouillerMAJ();
  m.Base->RecevoirCommandes(m.PaquetTextes({"a1", "a2"}, "notif a"), true);
  m.Base->RecevoirCommandes(m.PaquetTextes({"b1"}, "notif b"), false);
  EXPECT_TRUE(m.Temoin().Recus.empty());
  EXPECT_EQ(m.Base->Journal()->NombrePaquetsEnAttente(), 2u);
  // Still locked while the held packets replay.
  bool verrouillePendant = false;
  // The lock is read from inside a command, the only moment at which the state during the replay
  // can be observed.
  m.Temoin().Action = [&](const std::string&) {
    verrouillePendant = m.Base->Journal()->MajVerrouillee();
    return TRef<IResultat>();
  };
  m.Base->DeverrouillerMAJ();
  EXPECT_TRUE(verrouillePendant);
  EXPECT_FALSE(m.Base->Journal()->MajVerrouillee());
  // Neither "notif a" nor "notif b" appears.
  EXPECT_EQ(m.Temoin().Recus, (std::vector<std::string>{"a1", "a2", "b1"}));
  // The first packet was received with true, yet its replay is announced as "autre" like the
  // second.
  EXPECT_EQ(annonces, (std::vector<std::string>{"début autre", "fin autre", "début autre", "fin autre"}));

  // Unlocked: a packet plays at once, notifications included, with its emitter flag.
  annonces.clear();
  m.Base->RecevoirCommandes(m.PaquetTextes({"c1"}, "notif c"), true);
  EXPECT_EQ(m.Temoin().Recus, (std::vector<std::string>{"a1", "a2", "b1", "c1", "notif c"}));
  EXPECT_EQ(annonces, (std::vector<std::string>{"début émetteur", "fin émetteur"}));
}

TEST(JournalCommandes, PaquetArrivantPendantUnRejeuLeSuit)
{
  TMontage m;
  const TBytes second = m.PaquetTextes({"s1", "s2"});
  m.Temoin().Action = [&](const std::string& T) {
    // Calls the journal again while it is in the middle of a packet. The new packet has to wait
    // for the current one to finish.
    if (T == "p1") m.Base->RecevoirCommandes(second, false);  // brought by the command's effects
    return TRef<IResultat>();
  };
  m.Base->RecevoirCommandes(m.PaquetTextes({"p1", "p2"}), false);
  // Playing the second packet at once would have given p1, s1, s2, p2.
  EXPECT_EQ(m.Temoin().Recus, (std::vector<std::string>{"p1", "p2", "s1", "s2"}));
  EXPECT_EQ(m.Base->Journal()->NombrePaquetsEnAttente(), 0u);
}

// A command can fail by returning an error or by throwing. Both stop the packet at that command
// and come out as the same exception, which tells the client to stop.
TEST(JournalCommandes, PaquetEnEchecArreteLaCopie)
{
  struct Cas
  {
    const char* Nom;
    std::function<TRef<IResultat>(const std::string&)> Action;
  };
  const Cas cas[] = {
      {"erreur rendue", [](const std::string& T) { return T == "x" ? ErreurNet("refusé") : TRef<IResultat>(); }},
      {"exception", [](const std::string& T) -> TRef<IResultat> {
         if (T == "x") throw Exception("cassé");
         return {};
       }},
  };
  for (const Cas& c : cas)
  {
    TMontage m;
    int fins = 0;
    m.Base->GestionnaireEvenements().GetInvocateur<TEvenementExecutionCommandesSurClient>().Abonner([&](bool ADebut, bool) {
      if (!ADebut) ++fins;
    });
    m.Temoin().Action = c.Action;
    EXPECT_THROW(m.Base->RecevoirCommandes(m.PaquetTextes({"a", "x", "b"}), false), EExceptionArretClientNecessaire) << c.Nom;
    // "x" is listed because the block records before it acts. "b" is not, since nothing after the
    // failed command is played.
    EXPECT_EQ(m.Temoin().Recus, (std::vector<std::string>{"a", "x"})) << c.Nom;
    EXPECT_EQ(fins, 1) << c.Nom;  // the end of the packet is still told
    // The work stream was emptied: the next packet plays.
    m.Temoin().Action = nullptr;
    m.Base->RecevoirCommandes(m.PaquetTextes({"c"}), false);
    EXPECT_EQ(m.Temoin().Recus.back(), "c") << c.Nom;
  }

  // Bytes that are not a command section: the packet is damaged.
  TMontage m;
  TBytes abime = m.PaquetTextes({"a"});
  // One byte after the last complete section: it cannot start another one, and it is not taken as
  // a normal end of the packet.
  abime.push_back(0x42);
  EXPECT_THROW(m.Base->RecevoirCommandes(abime, false), EExceptionArretClientNecessaire);
  // A target the base does not know.
  TMontage autre;
  // A block of its own, attached to no base. The command can be written with it as target, but its
  // name matches none of the receiving base's blocks.
  TNetDonneeTemoin etrangere(nullptr, "inconnue");
  const TBytes inconnu = autre.Paquet({NouveauRef<TCommandeTexte>(etrangere, "z")});
  EXPECT_THROW(autre.Base->RecevoirCommandes(inconnu, false), EExceptionArretClientNecessaire);
}

// This one exception type does not stop the client: the whole packet is put aside and tried again
// later, ahead of newer ones.
TEST(JournalCommandes, PaquetRefuseParUneTransactionRejoueEnPremier)
{
  TMontage m;
  bool enTransaction = true;
  m.Temoin().Action = [&](const std::string&) -> TRef<IResultat> {
    if (enTransaction) throw EExceptionTraitementCommandeSousTransaction("transaction ouverte");
    return {};
  };
  m.Base->RecevoirCommandes(m.PaquetTextes({"t1"}), false);
  m.Base->RecevoirCommandes(m.PaquetTextes({"t2"}), false);
  EXPECT_EQ(m.Base->Journal()->NombrePaquetsEnAttente(), 2u);
  // The refused attempts were recorded too, so they are removed to leave only the replay.
  m.Temoin().Recus.clear();
  enTransaction = false;
  // The next packet: the refused ones first, in order.
  m.Base->RecevoirCommandes(m.PaquetTextes({"n1"}), false);
  // Commands keep the order in which they were received, even though n1 is the packet that
  // triggered the replay.
  EXPECT_EQ(m.Temoin().Recus, (std::vector<std::string>{"t1", "t2", "n1"}));

  // Or when the transaction ends.
  enTransaction = true;
  m.Base->RecevoirCommandes(m.PaquetTextes({"t3"}), false);
  m.Temoin().Recus.clear();
  enTransaction = false;
  // The other way to get the held packets played, without waiting for a new one to come in.
  m.Base->Journal()->ExecuterCommandesNonTraiteesCarTransaction(&m.Base->GestionnaireEvenements());
  EXPECT_EQ(m.Temoin().Recus, (std::vector<std::string>{"t3"}));
  EXPECT_EQ(m.Base->Journal()->NombrePaquetsEnAttente(), 0u);
}

namespace
{
// A small service that can be called through a notification command. Its single argument is enough
// to tell which packet a call came from.
class IEcouteCopie : public virtual IInterface
{
public:
  KV_INTERFACE("{8D4B2F60-1E7A-4C93-B5D8-06A9F3E1C274}")
  virtual void Signaler(std::int32_t AValeur) = 0;
};
// The description names the method and its parameter; the test builds its generic proxy from it
// instead of writing one by hand.
KV_SERVICE(IEcouteCopie, IInterface, (Signaler, "AValeur"))
KV_SERVICE_IMPL(IEcouteCopie)

class TEcouteCopie : public TObjetInterfacable, public virtual IEcouteCopie, public KV_AVEC_CONTEXTE(IEcouteCopie, Signaler)
{
public:
  KV_INTERFACES(IEcouteCopie)
  using Heritee = TObjetInterfacable;
  TEcouteCopie() : TObjetInterfacable(true) {}
  // This form receives the call's context besides the argument, and the test is about the source
  // identifier found there.
  void Signaler(const TContexteAppel& AAppel, std::int32_t AValeur) override { Vus.push_back({AValeur, AAppel.IdSource}); }
  std::vector<std::pair<std::int32_t, TGUID>> Vus;
};

// The copy's side of its notification commands: its endpoint and its subscribers.
class TServicesCopie : public TInterfacedObject, public virtual IContexteServicesBase
{
  KV_CLASSE(TServicesCopie, TInterfacedObject)
  KV_INTERFACES(IContexteServicesBase)
  TGUID IdInterlocuteurLocal() override { return Local; }
  TGestionnaireInvocateursMultiplesCS* GestionnaireEvenements() override { return &Evenements; }
  // No replies, annexes or serialisation context: the notification of the test returns nothing and
  // takes a plain integer.
  IGestionnaireReponsesServicesInvocables* GestionnaireReponses() override { return nullptr; }
  IGestionDonneesAnnexes* GestionDonneesAnnexes() override { return nullptr; }
  IContexteSerialisation* ContexteSerialisation() override { return nullptr; }
  TGUID Local = TKVFactoryGUID::NouveauGUID();
  TGestionnaireInvocateursMultiplesCS Evenements;
};
}  // namespace

KV_CLASSE_IMPL(TServicesCopie)

// X's packet is refused while a transaction is open and replayed when Y's packet comes:
// the notification it carries is still served as X's.
TEST(JournalCommandes, NotificationDUnPaquetRetenuRejoueeCommeDeSonAppel)
{
  TMontage m(0, 0, &s_formatPaquets, true);
  ASSERT_TRUE(m.Base->Notifications);
  auto services = NouveauRef<TServicesCopie>();
  // A bare pointer is passed, and the local reference keeps the services alive for the whole test.
  m.Base->Notifications->DefinirContexteServices(services.get());
  TRef<IProxyServiceInvocable> entrant =
      NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IEcouteCopie>()).get());
  // The chain is complete once the listener is subscribed below: the command reaches this proxy,
  // the proxy triggers the invoker of the same interface, and the invoker calls the listener.
  services->Evenements.AjouterProxy(entrant.get(), apiProxyDelencheInvocateur);
  auto ecoute = NouveauRef<TEcouteCopie>();
  services->Evenements.InvocateurInterface(TypeInfo<IEcouteCopie>())->Abonner(static_cast<IEcouteCopie*>(ecoute.get()), false);
  bool enTransaction = true;
  m.Temoin().Action = [&](const std::string&) -> TRef<IResultat> {
    if (enTransaction) throw EExceptionTraitementCommandeSousTransaction("transaction ouverte");
    return {};
  };
  // The text command comes first so that the packet is refused before its notification is reached.
  // The argument is a 32-bit integer with its low byte first: AValeur 2 is sent as 2, 0, 0, 0.
  auto paquet = [&](const std::string& ATexte, std::uint8_t AValeur) {
    return m.Paquet({NouveauRef<TCommandeTexte>(m.Temoin(), ATexte),
                     NouveauRef<TCommandeNotification>(*m.Base->Notifications, IEcouteCopie::IID, 3, TBytes{AValeur, 0, 0, 0},
                                                       TBytes{}, static_cast<std::uint32_t>(AUT_Notification),
                                                       std::vector<TGUID>{services->Local}, 0)});
  };
  const TGUID x = TKVFactoryGUID::NouveauGUID(), y = TKVFactoryGUID::NouveauGUID();
  TLectureEcritureCommandesModifications* journal = m.Base->Journal();
  // Calls the journal directly, because the identity of the caller has to be given along with the
  // packet.
  journal->LireCommandes(paquet("t1", 1), &m.Base->GestionnaireEvenements(), false, {x, 0});
  EXPECT_TRUE(ecoute->Vus.empty());
  enTransaction = false;
  journal->LireCommandes(paquet("t2", 2), &m.Base->GestionnaireEvenements(), false, {y, 0});
  using V = std::pair<std::int32_t, TGUID>;
  // The held packet is served first and under x, although it is y's call that sets off its replay.
  EXPECT_EQ(ecoute->Vus, (std::vector<V>{{1, x}, {2, y}}));
  // Emptied while entrant is alive: it is declared after services and is therefore destroyed
  // before it.
  services->Evenements.ViderListeProxies();
}

TEST(JournalCommandes, CommandesDeTableRejouees)
{
  // The source base makes its changes; the copy replays the same commands, in the
  // sections of the base-file format.
  TMontage source(0, 0, TNetDatabaseFormatterClasse::Instance()), copie(0, 0, TNetDatabaseFormatterClasse::Instance());
  TGroupe g;
  g.Nom = "Terminale";
  const std::uint32_t n1 = source.BaseXi.Groupes->CreerArticle(g);
  g.Nom = "Première";
  const std::uint32_t n2 = source.BaseXi.Groupes->CreerArticle(g);
  // The groups table, first in registration order.
  auto* netGroupes = source.Base->TablesNet()[0];
  // Two rows are sent and the first is then deleted, so the copy must end with one. The numbers
  // are the source's own.
  std::vector<TRef<TCommandeModification>> commandes{
      NouveauRef<TCommandeModificationArticleElementaire>(*netGroupes, 0, n1),
      NouveauRef<TCommandeModificationArticleElementaire>(*netGroupes, 0, n2),
      NouveauRef<TCommandeSuppressionArticles>(*netGroupes, std::vector<std::uint32_t>{n1})};
  copie.Base->RecevoirCommandes(source.Paquet(commandes), false);
  ASSERT_EQ(copie.BaseXi.Groupes->NombreArticles(), 1);
  // Looked up by ident, which is 2 for the second group created, because the row number is not
  // what the test wants to rely on.
  const std::uint32_t n = copie.BaseXi.Groupes->NumeroDeIdent(2);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(copie.BaseXi.Groupes->Ligne(n)->Nom, "Première");

  // A packet cut short (its last section runs past the end) stops the copy.
  TBytes coupe = source.Paquet({NouveauRef<TCommandeModificationArticleElementaire>(*netGroupes, 0, n2)});
  // The size written in the section now announces three bytes more than the packet holds.
  coupe.resize(coupe.size() - 3);
  EXPECT_THROW(copie.Base->RecevoirCommandes(coupe, false), EExceptionArretClientNecessaire);
  // The group that arrived with the earlier packet is still there and none was added.
  EXPECT_EQ(copie.BaseXi.Groupes->NombreArticles(), 1);
}

TEST(JournalCommandes, CommandesEcritesSousLeurAlias)
{
  TMontage source(0, 0, TNetDatabaseFormatterClasse::Instance()), copie(0, 0, TNetDatabaseFormatterClasse::Instance());
  TGroupe g;
  g.Nom = "Terminale";
  const std::uint32_t n = source.BaseXi.Groupes->CreerArticle(g);
  auto* net = source.Base->TablesNet()[0];
  const TBytes paquet = source.Paquet({NouveauRef<TCommandeModificationArticleElementaire>(*net, 0, n),
                                       NouveauRef<TCommandeSuppressionArticles>(*net, std::vector<std::uint32_t>{n})});
  // "CMD", the section's size, then the command's two-letter alias where a class name would be.
  const TBytes debut{3, 0, 0, 0, 'C', 'M', 'D'};
  // The checks below go up to byte 17: 7 for the tag, 4 for the section's size, then 4 for the
  // alias length and 2 for its letters. The assertion keeps the iterators inside the packet.
  ASSERT_GE(paquet.size(), 17u);
  EXPECT_EQ(TBytes(paquet.begin(), paquet.begin() + 7), debut);
  // Bytes 7 to 10 are skipped, since the section's size depends on the content of the row.
  EXPECT_EQ(TBytes(paquet.begin() + 11, paquet.begin() + 17), (TBytes{2, 0, 0, 0, 'M', 'A'}));
  const std::string texte(paquet.begin(), paquet.end());
  EXPECT_EQ(texte.find("TCommande"), std::string::npos);
  // The alias of the deletion, the second command of the packet.
  EXPECT_NE(texte.find("SB"), std::string::npos);
  // Read back to their classes.
  copie.Base->RecevoirCommandes(paquet, false);
  EXPECT_EQ(copie.BaseXi.Groupes->NombreArticles(), 0);
  // The deleted group has used up ident 1: the counter does not go back when the row is removed.
  EXPECT_EQ(copie.BaseXi.Groupes->CompteurIdent(), 1u);
}

TEST(JournalCommandes, FluxNotifiesAuxCopies)
{
  TMontage m;
  TGestionnaireInvocateursMultiples gestionnaire(geiAbandonner);
  // Not deleted here. Its construction registers it with the base of tables, as the next check
  // shows, and it is freed from there at the end of the test.
  auto* gestion = Nouveau<TGestionNotificationsCommandesModifications>(*m.Base, gestionnaire);
  EXPECT_EQ(m.BaseXi.ObjetParClasse(TGestionNotificationsCommandesModifications::ClasseStatique()), gestion);
  auto interlocuteur = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
  m.Base->SetInterlocuteur(interlocuteur);
  const TGUID propre = interlocuteur->GetIdentifiant();
  std::vector<bool> emetteurs;
  // Notes the flag at the start of each packet only, which gives one entry per packet played.
  m.Base->GestionnaireEvenements().GetInvocateur<TEvenementExecutionCommandesSurClient>().Abonner([&](bool ADebut, bool AEmetteur) {
    if (ADebut) emetteurs.push_back(AEmetteur);
  });
  // Plays the part of the server: what is called on this trigger reaches the objects subscribed to
  // the manager.
  auto& declencheur = gestionnaire.InvocateurDe<INotifieurCSCommandesModifications>().Declencheur<INotifieurCSCommandesModifications>();
  declencheur.SurNotificationCommandes(m.PaquetTextes({"d1"}), TKVFactoryGUID::NouveauGUID());
  declencheur.SurNotificationCommandes(TBytes{}, propre);  // empty: ignored
  // The sender is the base's own peer, so this packet is played with the emitter flag on, unlike
  // the first.
  declencheur.SurNotificationCommandes(m.PaquetTextes({"d2"}), propre);
  EXPECT_EQ(m.Temoin().Recus, (std::vector<std::string>{"d1", "d2"}));
  // Two entries for three calls: the empty stream did not even announce a start.
  EXPECT_EQ(emetteurs, (std::vector<bool>{false, true}));
  // Freed with the base of tables' objects: it no longer listens.
  m.BaseXi.DeEnregistrerObjet(TGestionNotificationsCommandesModifications::ClasseStatique(), true);
  declencheur.SurNotificationCommandes(m.PaquetTextes({"d3"}), propre);
  // Still "d1" and "d2" only.
  EXPECT_EQ(m.Temoin().Recus.size(), 2u);
}

// --- Session and results ----------------------------------------------------------------

TEST(SessionDeTravail, ChangementsNotifiesEtSimulation)
{
  TBaseXiEcole bx;
  bx.Construire();
  TGestionnaireInvocateursMultiples gestionnaire(geiAbandonner);
  int changements = 0;
  gestionnaire.GetInvocateur<TSessionDeTravailChangeEvent>().Abonner([&](ISessionDeTravail*) { ++changements; });
  auto session = NouveauRef<TNetSessionDeTravail>(&bx, &gestionnaire, nullptr);
  session->Commencer();
  // Starting an active session changes nothing and raises no event. The same goes for ending one
  // that is already ended.
  session->Commencer();
  EXPECT_TRUE(session->EstActive());
  EXPECT_EQ(changements, 1);
  session->Terminer();
  session->Terminer();
  EXPECT_FALSE(session->EstActive());
  EXPECT_EQ(changements, 2);
  // In simulation the session refuses to start, and it does so silently: the count stays at 2.
  bx.DefinirSimulation(true);
  session->Commencer();
  EXPECT_FALSE(session->EstActive());
  EXPECT_EQ(changements, 2);
}

TEST(NetResultat, MessagesEtDetailSelonLOption)
{
  TOptionsSauvees sauvees;
  TMontage m;
  TNetXi* table = m.Base->TablesNet()[0];
  struct Cas
  {
    TRef<IResultat> Resultat;
    std::string Message;
    // True only for the refused creation. Such a result still answers true to EstErreur, so code
    // that tests for errors sees it as well.
    bool Annulation;
  };
  // With the option off the messages carry neither the table nor the index, although both were
  // given to the results.
  OptionsLibrairies.debug = false;
  std::vector<Cas> cas{
      {NouveauRef<TResultatBaseArticleInexistant>(table), "Article Inexistant", false},
      {NouveauRef<TResultatBaseCreationImpossible>(table, "Nom"), "Cet article existe déjà", true},
      {NouveauRef<TResultatBaseModificationImpossible>(table, ""), "Modification impossible", false},
      {NouveauRef<TResultatBaseSuppressionImpossible>(table), "Suppression impossible", false},
      {NouveauRef<TResultatBaseArticleParDefaut>(table), "Le traitement n'est pas autorisé sur un article par défaut", false},
  };
  for (const Cas& c : cas)
  {
    EXPECT_EQ(c.Resultat->GetMessage(), c.Message);
    EXPECT_EQ(c.Resultat->EstAnnulation(), c.Annulation) << c.Message;
    EXPECT_TRUE(c.Resultat->EstErreur()) << c.Message;
  }
  EXPECT_TRUE(Supports<IBaseArticleInexistant>(cas[0].Resultat.get()));
  // The results were built while the option was off and yet show the detail now: the text is
  // composed when GetMessage is called.
  OptionsLibrairies.debug = true;
  EXPECT_EQ(cas[1].Resultat->GetMessage(), "Cet article existe déjà: Nom (groupes)");
  // Without a table, question marks stand in its place. They are escaped in the literal so that
  // they cannot be taken for a trigraph.
  EXPECT_EQ(NouveauRef<TResultatBaseCreationImpossible>(nullptr, "Nom")->GetMessage(), "Cet article existe déjà: Nom (?\?\?)");

  // The index text crosses with the result.
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  // WriteObject wants a TObject, which the result interface is not, hence the cast across to the
  // object behind it.
  f->WriteObject(dynamic_cast<TObject*>(cas[1].Resultat.get()), TFSTout::Classe());
  flux.SetPosition(0);
  TObject* lu = f->ReadObject(TFSTout::Classe());
  ASSERT_NE(dynamic_cast<TResultatBaseCreationImpossible*>(lu), nullptr);
  EXPECT_EQ(dynamic_cast<TResultatBaseCreationImpossible*>(lu)->Index(), "Nom");
  // ReadObject returned a raw pointer that no reference holds, so it has to be released by hand.
  LibererObjetLu(lu);
}

}  // namespace net_base_test

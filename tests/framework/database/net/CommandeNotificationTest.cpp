/*
 * Checks the written form of a notification command byte by byte, reads it back, then applies such
 * commands and watches what reaches the reply manager. Writing and reading go through the command
 * file filter over a binary formatter, and reading finds the target notification object by its
 * name in a serialisation context. For delivery, a witness context supplies the local identity and
 * a witness reply manager whose journal of strings is compared with the one expected for each
 * case.
 */
#include <gtest/gtest.h>

#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/CommandeNotification.h"
#include "framework/database/net/ParametresBase.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/GestionnaireReponsesServicesInvocables.h"
#include "framework/peers/ServiceInvocable.h"

namespace
{
const TGUID kLocal = TGUID::Depuis("{11111111-2222-3333-4444-555555555555}");
const TGUID kAutre = TGUID::Depuis("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
const TGUID kService = TGUID::Depuis("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

class TReponsesTemoin : public TInterfacedObject, public virtual IGestionnaireReponsesServicesInvocables
{
  KV_CLASSE(TReponsesTemoin, TInterfacedObject)
  KV_INTERFACES(IGestionnaireReponsesServicesInvocables)
  std::int32_t EnregistrerAbonne(IAbonneReponseServiceInvocable*, const TGUID&) override { return 0; }
  void TransmettreReponse(std::int32_t AIdEchange, std::int32_t AIndiceMethode, IContexteSerialisation*,
                          std::span<const std::uint8_t> ADonnees, const TContexteAppel&) override
  {
    Journal.push_back("reponse " + std::to_string(AIdEchange) + " " + std::to_string(AIndiceMethode) + " " +
                      std::to_string(ADonnees.size()));
  }
  void TransmettreException(std::int32_t, std::unique_ptr<Exception>) override {}
  void Terminer(std::int32_t AIdEchange, bool AInterrompu, const std::string& AMessage) override
  {
    // The message is appended without a separator, so an expected "fin 77" also proves that the
    // exchange was not interrupted and that the message was empty.
    Journal.push_back("fin " + std::to_string(AIdEchange) + (AInterrompu ? " interrompu" : "") + AMessage);
  }
  bool EstVide() override { return true; }
  bool AttendDe(std::int32_t, const TGUID&) override { return false; }
  std::vector<std::string> Journal;
};

class TContexteTemoin : public TInterfacedObject, public virtual IContexteServicesBase
{
  KV_CLASSE(TContexteTemoin, TInterfacedObject)
  KV_INTERFACES(IContexteServicesBase)
  TGUID IdInterlocuteurLocal() override { return kLocal; }
  // No service is registered in this manager by the tests, which is what the "notification sans
  // service" case relies on.
  TGestionnaireInvocateursMultiplesCS* GestionnaireEvenements() override { return &Evenements; }
  IGestionnaireReponsesServicesInvocables* GestionnaireReponses() override { return Reponses.get(); }
  IGestionDonneesAnnexes* GestionDonneesAnnexes() override { return nullptr; }
  IContexteSerialisation* ContexteSerialisation() override { return nullptr; }
  TGestionnaireInvocateursMultiplesCS Evenements;
  // Kept under its concrete type so that a test can clear and read the journal, while the command
  // sees only the interface.
  TRef<TReponsesTemoin> Reponses = NouveauRef<TReponsesTemoin>();
};

TBytes Ecrire(TCommandeModification& ACommande)
{
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  TFSFichierCommandes::Classe()->Ecrire(&ACommande, f.get());
  return TBytes(flux.Memory(), flux.Memory() + flux.GetSize());
}

// The name given to SetObjet must equal the one at the head of the bytes, as that is how the
// command finds its target. Reading must also consume the stream to its end, so a field too many
// or too few is noticed here.
TRef<TCommandeNotification> Lire(const TBytes& AOctets, TNetDonneeNotification& ACible)
{
  auto contexte = NouveauRef<TContexteSerialisation>();
  contexte->SetObjet("NOTIFICATIONS", &ACible);
  TBytesStream flux(AOctets);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  f->SetContexte(contexte.get());
  auto c = NouveauRef<TCommandeNotification>();
  TFSFichierCommandes::Classe()->Lire(c.get(), f.get());
  EXPECT_EQ(flux.Restant(), 0);
  return c;
}

// Lowest byte first, whatever the machine: 77 gives 4D 00 00 00.
void Le32(TBytes& A, std::uint32_t V)
{
  for (int i = 0; i < 4; ++i) A.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
}
void Guid(TBytes& A, const TGUID& G)
{
  std::uint8_t o[16];
  G.VersOctets(o);
  A.insert(A.end(), o, o + 16);
}
}  // namespace

KV_CLASSE_IMPL(TReponsesTemoin)
KV_CLASSE_IMPL(TContexteTemoin)

TEST(CommandeNotification, FormeEcriteEtRelue)
{
  TNetDonneeNotification notifications(nullptr);
  TCommandeNotification c(notifications, kService, 3, TBytes{1, 2, 3}, TBytes{9}, AUT_Rappel, {kAutre, kLocal}, 77);
  TBytes attendu;
  // 13 is the length in bytes of "NOTIFICATIONS", the name under which the target is looked up on
  // reading.
  Le32(attendu, 13);
  attendu.insert(attendu.end(), {'N', 'O', 'T', 'I', 'F', 'I', 'C', 'A', 'T', 'I', 'O', 'N', 'S'});
  Guid(attendu, kService);
  // Two equal values with different roles: this one is the method index passed to the constructor,
  // the next one is the length of the block {1, 2, 3}.
  Le32(attendu, 3);
  Le32(attendu, 3);
  attendu.insert(attendu.end(), {1, 2, 3});
  Le32(attendu, 1);
  attendu.push_back(9);
  Le32(attendu, static_cast<std::uint32_t>(AUT_Rappel));
  // The number of recipients, followed by their identifiers in the order given to the constructor.
  Le32(attendu, 2);
  Guid(attendu, kAutre);
  Guid(attendu, kLocal);
  Le32(attendu, 77);
  EXPECT_EQ(Ecrire(c), attendu);
  EXPECT_STREQ(c.Alias(), "NO");

  auto lue = Lire(attendu, notifications);
  EXPECT_EQ(lue->IdService(), kService);
  EXPECT_EQ(lue->Parametres(), (TBytes{1, 2, 3}));
  EXPECT_EQ(lue->Destinataires(), (std::vector<TGUID>{kAutre, kLocal}));
  EXPECT_EQ(lue->IdEchange(), 77u);

  // A recipients' count beyond the bytes left is refused.
  TBytes faux(attendu.begin(), attendu.end() - 36);
  Le32(faux, 1000000);
  EXPECT_THROW(Lire(faux, notifications), EExceptionLectureFichier);
}

TEST(CommandeNotification, Delivrance)
{
  auto contexte = NouveauRef<TContexteTemoin>();
  TNetDonneeNotification notifications(nullptr, contexte.get());
  struct TCas
  {
    const char* Nom;
    std::uint32_t Autorisations;
    std::uint32_t Indice;
    std::vector<TGUID> Destinataires;
    std::vector<std::string> Journal;
  };
  // Index 0xFFFFFFFF ends the exchange, while another index carries a partial reply: index 2 with
  // three bytes of parameters gives "reponse 77 2 3". The first two cases differ only by kLocal
  // among the recipients, so the empty journal of the first comes from the recipient check.
  const std::vector<TCas> cas = {
      {"pas pour nous", AUT_Rappel, 0xFFFFFFFFu, {kAutre}, {}},
      {"fin d'échange", AUT_Rappel, 0xFFFFFFFFu, {kAutre, kLocal}, {"fin 77"}},
      {"réponse partielle", AUT_Rappel, 2, {kLocal}, {"reponse 77 2 3"}},
      // A notification whose service nobody serves here is dropped.
      {"notification sans service", AUT_Notification, 0, {kLocal}, {}},
  };
  for (const TCas& c : cas)
  {
    // The context is shared by the cases, so what the previous one logged must go first.
    contexte->Reponses->Journal.clear();
    auto commande = NouveauRef<TCommandeNotification>(notifications, kService, c.Indice, TBytes{1, 2, 3}, TBytes{},
                                                      c.Autorisations, c.Destinataires, 77);
    EXPECT_NO_THROW(EXPECT_FALSE(commande->Appliquer())) << c.Nom;
    EXPECT_EQ(contexte->Reponses->Journal, c.Journal) << c.Nom;
  }
}

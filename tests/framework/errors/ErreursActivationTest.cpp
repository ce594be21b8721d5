#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/errors/ErreursActivationDesactivation.h"
#include "tests/framework/core/OutilsSerialisation.h"

namespace
{
// Encoded by the real formatter, so the expected values below check which fields are written and
// in what order, not the string encoding itself.
TBytes Str(const std::string& S)
{
  return EncoderBinaire([&](TBinaryFormatter& f) { f.WriteString(S); });
}
TBytes Int(std::int32_t N)
{
  return EncoderBinaire([&](TBinaryFormatter& f) { f.WriteInteger(N); });
}
// The meta-information name that heads an object: the class name in capitals.
TBytes Classe(std::string S)
{
  // The cast to unsigned char is needed: toupper() is undefined for a negative char.
  for (char& c : S) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Str(S);
}
TBytes Bool(bool B) { return {static_cast<std::uint8_t>(B ? 1 : 0)}; }
// Takes A by value and appends to it, so a chain such as Classe() + Str() + Bool() reads in the
// order of the stream.
TBytes operator+(TBytes A, const TBytes& B)
{
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// Gives back a copy of the exception AOctets describes, because the caught object ends with its
// handler. E may be a base class: the clone keeps the real class. Another exception of ours is
// recorded as a failure and gives null, and so does a call that throws nothing, though without a
// failure of its own; callers therefore assert the pointer first.
template <class E>
std::unique_ptr<E> Relire(const TBytes& AOctets)
{
  try
  {
    LeverExceptionSerialisee(AOctets);
  }
  catch (const E& e)
  {
    return std::unique_ptr<E>(static_cast<E*>(e.Cloner()));
  }
  catch (const Exception& e)
  {
    ADD_FAILURE() << "read back as " << e.ClassName();
  }
  return nullptr;
}

// Records the messages shown and answers the questions with a fixed answer.
class TMessagesEssai : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesEssai, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  explicit TMessagesEssai(std::int32_t AReponse) : TObjetInterfacable(true), FReponse(AReponse) {}
  // Keeps each message as "genre/buttons title|text": genre 3, buttons 8, title "T" and text
  // "lecture seule" give "3/8 T|lecture seule".
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre, std::uint8_t AGenre,
                               std::uint16_t ABoutons, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Vus.push_back(std::to_string(AGenre) + "/" + std::to_string(ABoutons) + " " + ATitre + "|" + AMessage);
    return FReponse;
  }
  // The prefix and the delay set timed messages apart, so one shown in place of a plain message
  // fails the comparison.
  std::int32_t AfficherMessageTemporise(const std::string& AMessage, const std::string& ATitre, std::int64_t ADelai,
                                        std::uint8_t AGenre, std::uint16_t ABoutons, bool, std::uint8_t, std::uint8_t) override
  {
    Vus.push_back("temporise " + std::to_string(ADelai) + " " + std::to_string(AGenre) + "/" +
                  std::to_string(ABoutons) + " " + ATitre + "|" + AMessage);
    return FReponse;
  }
  std::int32_t GenreGestionnaire() override { return 0; }
  std::vector<std::string> Vus;

private:
  std::int32_t FReponse;
};

KV_CLASSE_IMPL(TMessagesEssai)

struct TMessagesInstalles
{
  // Puts the recorder under the key of the message stack for the life of this object. Messages
  // stays reachable so that the test can read what was shown.
  explicit TMessagesInstalles(std::int32_t AReponse) : Messages(NouveauRef<TMessagesEssai>(AReponse))
  {
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID, TRef<IPileGestionMessageSimple>(NouveauRef<TPileGestionMessageSimple>(Messages.get())));
  }
  ~TMessagesInstalles() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  TRef<TMessagesEssai> Messages;
};

struct TInfoInstallee
{
  // Needed before an error whose text names the product is built. The tests declare it first, so
  // that it also goes last.
  TInfoInstallee()
      : Info(NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64,
                                                 FRANCE, SEN_Aucune))
  {
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, Info);
  }
  ~TInfoInstallee() { TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID); }
  TRef<IInformationApplication> Info;
};

// The arguments follow the order of the assignments below, so Decompte(4, 5, 6, 7, 8, 9) has 7
// data exchange clients and 8 Zororo.
TypeDecompteSessions Decompte(std::int32_t ALourds, std::int32_t AHttp, std::int32_t AWeb, std::int32_t AEchange,
                              std::int32_t AZororo, std::int32_t AServeurs)
{
  TypeDecompteSessions d;
  d.NbClientsLourd = ALourds;
  d.NbServeursHttp = AHttp;
  d.NbServicesWeb = AWeb;
  d.NbClientsEchangeData = AEchange;
  d.NbZororo = AZororo;
  d.NbServeurs = AServeurs;
  return d;
}
}  // namespace

TEST(ErreursActivation, SerialisedFormsByteForByte)
{
  TInfoInstallee info;
  // Kept as a named object because its expected bytes include its own message, which is built from
  // the counts.
  const EErreurArretMiseEnServiceClientsConnectesUlv ulv(Decompte(1, 0, 0, 9, 2, 3), GAI_Zororo);
  struct TCas
  {
    std::function<TBytes()> Serialiser;
    TBytes Attendu;
    bool Recuperable;
  };
  // The stream holds class, message, title and recoverable flag, then the class's own fields. The
  // constructors take the title first, so ("T", "base absente") is written as "base absente" then
  // "T". Of the counts 4, 5, 6, 7, 8, 9 the stream leaves out the fourth, data exchange clients:
  // only 4, 5, 6, 8 and 9 follow the server's name.
  const TCas cas[] = {
      {[] { return SerialiserException(EErreurMiseEnServiceBaseNonChargee("T", "base absente")); },
       Classe("EErreurMiseEnServiceBaseNonChargee") + Str("base absente") + Str("T") + Bool(false), false},
      {[] { return SerialiserException(EErreurMiseEnServiceMauvaisParamertesSauvegardeArchivage("", "m")); },
       Classe("EErreurMiseEnServiceMauvaisParamertesSauvegardeArchivage") + Str("m") + Str("") + Bool(false), false},
      {[] { return SerialiserException(EErreurMiseEnServiceEmplacementBaseInaproprie("t", "m", "Base1", true)); },
       Classe("EErreurMiseEnServiceEmplacementBaseInaproprie") + Str("m") + Str("t") + Bool(true) + Str("Base1") + Bool(true),
       true},
      {[] { return SerialiserException(EErreurRecuperableDesactivationServeur("t", "m")); },
       Classe("EErreurRecuperableDesactivationServeur") + Str("m") + Str("t") + Bool(true), true},
      {[] { return SerialiserException(EErreurArretMiseEnServiceClientEnModeExclusif("t", "m")); },
       Classe("EErreurArretMiseEnServiceClientEnModeExclusif") + Str("m") + Str("t") + Bool(false), false},
      {[] { return SerialiserException(EErreurArretMiseEnServiceClientsConnectes("Serveur A", Decompte(4, 5, 6, 7, 8, 9))); },
       Classe("EErreurArretMiseEnServiceClientsConnectes") + Str("") + Str("") + Bool(true) + Str("Serveur A") + Int(4) +
           Int(5) + Int(6) + Int(8) + Int(9),
       true},
      {[&] { return SerialiserException(ulv); },
       Classe("EErreurArretMiseEnServiceClientsConnectesUlv") + Str(ulv.Message()) + Str("") + Bool(true) + Str("") +
           Int(1) + Int(0) + Int(0) + Int(2) + Int(3),
       true},
  };
  for (const TCas& c : cas)
  {
    const TBytes o = c.Serialiser();
    EXPECT_EQ(Hexa(o), Hexa(c.Attendu));
    // Read through the common base class, so one loop serves all the cases.
    auto lu = Relire<EErreurActivationDesactivationServeur>(o);
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->Recuperable(), c.Recuperable) << lu->ClassName();
    // Writing the clone again must give the same bytes, which fails if reading loses a field or
    // the real class.
    EXPECT_EQ(Hexa(SerialiserException(*lu)), Hexa(o)) << "read back and written again";
  }

  auto clients = Relire<EErreurArretMiseEnServiceClientsConnectes>(
      SerialiserException(EErreurArretMiseEnServiceClientsConnectes("Serveur A", Decompte(4, 5, 6, 7, 8, 9))));
  ASSERT_TRUE(clients);
  EXPECT_EQ(clients->NomServeurDonnees(), "Serveur A");
  // The 7 given above is not in the stream, so it reads back as 0, while its neighbours keep their
  // values.
  EXPECT_EQ(clients->DecompteSessions().NbClientsEchangeData, 0);
  EXPECT_EQ(clients->DecompteSessions().NbZororo, 8);
  EXPECT_EQ(clients->DecompteSessions().NbServeurs, 9);
  auto base = Relire<EErreurMiseEnServiceEmplacementBaseInaproprie>(
      SerialiserException(EErreurMiseEnServiceEmplacementBaseInaproprie("t", "m", "Base1", true)));
  ASSERT_TRUE(base);
  EXPECT_EQ(base->NomBase(), "Base1");
  EXPECT_TRUE(base->DisqueReseau());
  EXPECT_EQ(base->GetTitre(), "t");
}

TEST(ErreursActivation, MessageOfTheRelaysStop)
{
  TInfoInstallee info;
  const std::string produit = info.Info->NomProduit();
  struct TCas
  {
    TypeDecompteSessions Decompte;
    TypeGenreApplicationKovalin Genre;
    std::string Attendu;
  };
  // A count of 1 gives a singular line, a larger one a plural line with its number, and 0 no line.
  // In the second case the 5 data exchange clients and the 7 servers add nothing to the text, and
  // the last case, with only those two counts set, leaves the question alone. The genre decides
  // whether it speaks of the relay or the server.
  const TCas cas[] = {
      {Decompte(1, 0, 0, 0, 2, 0), GAI_Zororo,
       "Un utilisateur est connecté.\r\n2 Zororo " + produit + " sont connectés.\r\nConfirmez-vous l'arrêt du relais ?"},
      {Decompte(3, 1, 2, 5, 1, 7), GAI_ServeurDonnees,
       "3 utilisateurs sont connectés.\r\nLa base est publiée sur Internet avec " + produit +
           ".net.\r\n2 Service web " + produit + " sont connectés.\r\nUn Zororo " + produit +
           " est connecté.\r\nConfirmez-vous l'arrêt du serveur ?"},
      {Decompte(0, 0, 0, 4, 0, 4), GAI_Zororo, "Confirmez-vous l'arrêt du relais ?"},
  };
  for (const TCas& c : cas)
  {
    const EErreurArretMiseEnServiceClientsConnectesUlv e(c.Decompte, c.Genre);
    EXPECT_EQ(e.Message(), c.Attendu);
    EXPECT_EQ(e.GetTitre(), "");
    EXPECT_TRUE(e.Recuperable());
  }
}

TEST(ErreursActivation, GererErreurRelaxesTheContextOrShows)
{
  {
    TMessagesInstalles oui(RMS_Oui);
    EErreurArretMiseEnServiceClientsConnectesUlv e(Decompte(1, 0, 0, 0, 0, 0), GAI_Zororo);
    TypeContexteDesactivation c;
    c.VerifierClients = true;
    // A yes lets the caller try the stop again: GererErreur() returns true and clears
    // VerifierClients, so the same check does not come up twice.
    EXPECT_TRUE(e.GererErreur(c));
    EXPECT_FALSE(c.VerifierClients);
    ASSERT_EQ(oui.Messages->Vus.size(), 1u);
    // The title is empty, hence nothing between the space and the bar.
    EXPECT_EQ(oui.Messages->Vus[0], "1/3 |" + e.Message());
  }
  {
    // The relay's messages answer anything but yes: the stop is not confirmed.
    TMessagesInstalles non(1);
    EErreurArretMiseEnServiceClientsConnectesUlv e(Decompte(1, 0, 0, 0, 0, 0), GAI_Zororo);
    TypeContexteDesactivation c;
    c.VerifierClients = true;
    EXPECT_FALSE(e.GererErreur(c));
    EXPECT_TRUE(c.VerifierClients);

    TypeContexteActivation a;
    // The second bit is there to show that only the location check is cleared: 0x10 must be left
    // alone.
    a.Drapeaux = CA_VerifierEmplacementBase | 0x10;
    std::string ecran = "avant";
    EErreurMiseEnServiceEmplacementBaseInaproprie base("Titre", "Base mal placée", "B", false);
    // True although the recorder answers 1: this error shows its message and relaxes the context
    // without needing a yes.
    EXPECT_TRUE(base.GererErreur(a, ecran));
    EXPECT_EQ(a.Drapeaux, 0x10u);
    EXPECT_EQ(ecran, "avant");

    EErreurMiseEnServiceEmplacementArchivageEnLectureSeule archivage("T", "lecture seule");
    EXPECT_FALSE(archivage.GererErreur(a, ecran));
    // Here the context is not relaxed. The false return comes with the name of a screen in ecran,
    // which the previous error had left at "avant".
    EXPECT_EQ(ecran, "SAUVEGARDEETARCHIVAGE");
    EErreurMiseEnServiceParametresDelegationsIncorrects delegations("T", "délégations");
    EXPECT_FALSE(delegations.GererErreur(a, ecran));
    EXPECT_EQ(ecran, "DELEGUERAUTHENTIFICATION");
    // A recoverable error without its own handling shows nothing and relaxes nothing.
    EErreurRecuperableDesactivationServeur recuperable("T", "r");
    EXPECT_FALSE(recuperable.GererErreur(c));
    // The whole list is compared, in order: four messages for five handled errors, since the last
    // one showed none.
    EXPECT_EQ(non.Messages->Vus,
              (std::vector<std::string>{"1/3 |" + e.Message(), "3/8 Titre|Base mal placée", "3/8 T|lecture seule",
                                        "3/8 T|délégations"}));
  }
}

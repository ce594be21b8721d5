// The console's error reports: the classification's three roads, the box and its
// memo driven like a user, and the reports counted as an HTTPS server receives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/html/correction/KVSpellRichEdit.h"
#include "console/shell/ApplicationCommuneGraphique.h"
#include "console/shell/FicheMemo.h"
#include "console/shell/GestionRapportErreurAppGraphique.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/forms/KVMessages.h"
#include "console/widgets/KVMessagesNCheckBox.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/EmpreinteMd5.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/GestionExceptionApplication.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/ServicesApplication.h"
#include "framework/http/SessionsClientsHttp.h"
#include "platform/gui/ApplicationGui.h"
#include "platform/gui/Couleurs.h"
#include "tests/console/AttenteQt.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/framework/errors/ServeursRapport.h"
#include "tests/support/Attendre.h"

namespace gestion_rapport_erreur_app_graphique_test
{
KV_EXCEPTION_SIMPLE(EEssaiRapportee, Exception)
KV_EXCEPTION_SIMPLE(EEssaiIgnoree, Exception)
KV_EXCEPTION_SIMPLE(EEssaiAffichee, Exception)
KV_EXCEPTION_SIMPLE(EEssaiAfficheeFille, EEssaiAffichee)
KV_CLASSE_IMPL(EEssaiRapportee)
KV_CLASSE_IMPL(EEssaiIgnoree)
KV_CLASSE_IMPL(EEssaiAffichee)
KV_CLASSE_IMPL(EEssaiAfficheeFille)

// The simple messages shown, by title and text.
class TMessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple
{
public:
  TMessagesNotes() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre, std::uint8_t AGenre,
                               std::uint16_t, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(ATitre + " | " + AMessage + (AGenre == GMS_Erreur ? " (erreur)" : ""));
    return RMS_Oui;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Messages;
};

// What the user does with the memo once it is on screen.
enum class Memo
{
  Valider,
  Annuler,
  Echap
};

// An object whose handler of user events raises the exception it is given.
class TObjetQuiLeve : public QObject
{
public:
  std::function<void()> Lever;

protected:
  bool event(QEvent* AEvenement) override
  {
    if (AEvenement->type() == QEvent::User) Lever();
    return QObject::event(AEvenement);
  }
};

class GestionRapportErreurAppGraphique : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
    FPile->Empiler(FNotes.get());
  }
  void TearDown() override
  {
    TGestionRapportErreurAppGraphique::SetObservateurOuverture(nullptr);
    TFicheMemo::SetObservateurOuverture(nullptr);
    FGestion = nullptr;
    FSessions = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  }

  void Creer(IExecuteurRequetesHttp* ASessions = nullptr, const std::string& AAdresse = {})
  {
    // One handler at a time: the old manager's destruction removes the program's handler.
    FGestion = nullptr;
    FGestion = NouveauRef<TGestionRapportErreurAppGraphique>(
        nullptr, ASessions, std::vector<TClass>{EEssaiIgnoree::ClasseStatique()},
        std::vector<TClass>{EEssaiAffichee::ClasseStatique()});
    if (!AAdresse.empty()) FGestion->DefinirAdresseIntegree(AAdresse);
  }

  // Presses the box's only button, then acts on the memo; AEtat gets what the box showed.
  void Piloter(Memo AMemo, const std::string& ATexte, std::string* AEtat = nullptr)
  {
    TFicheMemo::SetObservateurOuverture([AMemo, ATexte](TFicheMemo* f) {
      QTimer::singleShot(0, f, [f, AMemo, ATexte] {
        ::attente_qt::AttendreQue([&] { return f->isVisible() && QApplication::focusWidget() != nullptr; }, 5000);
        QTest::keyClicks(f->MemoTexte(), QString::fromStdString(ATexte));
        if (AMemo == Memo::Valider) f->BtnValider()->click();
        else if (AMemo == Memo::Annuler) f->BtnAnnule()->click();
        else QTest::keyClick(f->MemoTexte(), Qt::Key_Escape);
      });
    });
    TGestionRapportErreurAppGraphique::SetObservateurOuverture([AEtat](TKVCustomBoiteDeDialogue* b) {
      QTimer::singleShot(0, b, [b, AEtat] {
        ::attente_qt::AttendreQue([&] { return b->isVisible(); }, 5000);
        if (AEtat)
        {
          auto* n = dynamic_cast<INCheckBoxable*>(b);
          auto* m = dynamic_cast<TKVCustomMessage*>(b);
          *AEtat = n->GetTitreMessage() + " | " + n->GetTexteMessage() + " | " +
                   (b->Boutons() == TKVBDBoutons{KVBRappErr, KVBFermer}
                        ? b->Bouton(KVBRappErr)->Caption() + " " + b->Bouton(KVBFermer)->Caption()
                        : "autres boutons");
          // An error's look, as every error box.
          if (!m || m->Titre().rfind("Erreur - ", 0) != 0 || m->CouleurTitre() != CouleurHex(0xE55555))
            *AEtat += " | pas l'aspect d'une erreur";
        }
        b->Bouton(KVBRappErr)->click();
      });
    });
  }

  TRef<TPileGestionMessageSimple> FPile = NouveauRef<TPileGestionMessageSimple>();
  TRef<TMessagesNotes> FNotes = NouveauRef<TMessagesNotes>();
  TRef<TGestionRapportErreurAppGraphique> FGestion;
  TRef<TSessionsClientsHttp> FSessions;
};

// Lines of the HTTPS server's log that hold AMarque, once the count reaches AAttendu or
// after 15 s; the idle services run meanwhile, as the console's loop runs them.
std::size_t RapportsRecus(const std::string& AMarque, std::size_t AAttendu)
{
  auto compter = [&] {
    const std::string j = essai_rapports::ServeursRapport::Instance().Journal();
    std::size_t n = 0;
    for (std::size_t p = j.find(AMarque); p != std::string::npos; p = j.find(AMarque, p + 1)) ++n;
    return n;
  };
  (void)essai::AttendreQue([&] { return compter() >= AAttendu; }, 15000, [] {
    TServicesApplication::Invoquer(dsiIdle);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  return compter();
}
}  // namespace gestion_rapport_erreur_app_graphique_test

using namespace gestion_rapport_erreur_app_graphique_test;

// Each class kind takes its road: ignored shows nothing, displayed only shows its message
// (a derived class too, not when empty), reported opens the box with the one button.
TEST_F(GestionRapportErreurAppGraphique, ChaqueGenreDeClasseSonChemin)
{
  Creer();
  struct Cas
  {
    const char* Nom;
    std::function<void()> Lever;
    std::vector<std::string> Messages;
    const char* Boite;
  } cas[] = {
      {"ignorée", [] { throw EEssaiIgnoree("ignorée"); }, {}, ""},
      {"affichée", [] { throw EEssaiAffichee("Fichier introuvable"); }, {"Une erreur est survenue | Fichier introuvable (erreur)"}, ""},
      {"affichée, fille", [] { throw EEssaiAfficheeFille("Disque plein"); }, {"Une erreur est survenue | Disque plein (erreur)"}, ""},
      {"affichée sans message", [] { throw EEssaiAffichee(""); }, {}, ""},
      {"rapportée", [] { throw EEssaiRapportee("Index hors limites"); }, {},
       "Une erreur est survenue | Index hors limites | &Envoyer le rapport &Fermer"},
      {"autre exception", [] { throw Exception("Division par zéro"); }, {},
       "Une erreur est survenue | Division par zéro | &Envoyer le rapport &Fermer"},
  };
  for (const Cas& c : cas)
  {
    FNotes->Messages.clear();
    std::string boite;
    Piloter(Memo::Annuler, "", &boite);
    try
    {
      c.Lever();
    }
    catch (const Exception& e)
    {
      GererExceptionApplication(nullptr, e, "essai");
    }
    EXPECT_EQ(FNotes->Messages, c.Messages) << c.Nom;
    EXPECT_EQ(boite, c.Boite) << c.Nom;
    EXPECT_EQ(FGestion->BoiteAffichee(), nullptr) << c.Nom;
  }
}

// Through the Qt dispatch: an exception raised in an event handler opens the box; a
// user's cancellation (EAbort) and a standard exception's text take their own roads.
TEST_F(GestionRapportErreurAppGraphique, ExceptionDUnGestionnaireDEvenementOuvreLaBoite)
{
  Creer();
  DefinirCrochetExceptionEvenement(&TransmettreExceptionEvenement);
  TObjetQuiLeve objet;
  QEvent evenement(QEvent::User);
  struct Cas
  {
    const char* Nom;
    std::function<void()> Lever;
    const char* Boite;
  } cas[] = {
      {"Exception", [] { throw EEssaiRapportee("Liste vide"); }, "Une erreur est survenue | Liste vide | &Envoyer le rapport &Fermer"},
      {"EAbort", [] { throw EAbort("annulé"); }, ""},
      {"std::exception", [] { throw std::runtime_error("vector::at"); },
       "Une erreur est survenue | vector::at | &Envoyer le rapport &Fermer"},
  };
  for (const Cas& c : cas)
  {
    std::string boite;
    Piloter(Memo::Annuler, "", &boite);
    objet.Lever = c.Lever;
    QCoreApplication::sendEvent(&objet, &evenement);
    EXPECT_EQ(boite, c.Boite) << c.Nom;
  }
  DefinirCrochetExceptionEvenement({});
}

// Against a real HTTPS server: only a validated memo sends, one report with the
// complement; cancel and Escape send nothing; an "http://" address sends nothing.
TEST_F(GestionRapportErreurAppGraphique, ValiderEnvoieUnRapportAnnulerAucun)
{
  auto& s = essai_rapports::ServeursRapport::Instance();
  if (!s.Absent.empty()) GTEST_SKIP() << "Programme " << s.Absent << " absent : envoi des rapports non essayé";
  ASSERT_EQ(s.Echec, "");
  // OpenSSL's one-time start keeps a block of the thread that runs it: on the main thread, as
  // in the console, not on the sessions' configuration thread, which ends before the program.
  EmpreinteMd5Hexa("");
  outils::DossierTemporaire dossier;
  outils::EcrireTexte(dossier / "ProxyParDefaut.xcfg",
                      "<?xml version=\"1.0\"?><ProxyParDefaut><GenreConfig>1</GenreConfig></ProxyParDefaut>");
  FSessions = NouveauRef<TSessionsClientsHttp>(dossier.Chemin().string() + "/", "Essai/1.0");
  FSessions->DefinirAutoritesDeConfiance(s.Certificat());
  const std::string https = "https://127.0.0.1:" + std::to_string(s.PortTls) + "/rapport-erreur.php";
  Creer(FSessions.get(), https);

  auto lever = [](const std::string& AMessage) {
    try
    {
      throw EEssaiRapportee(AMessage);
    }
    catch (const Exception& e)
    {
      GererExceptionApplication(nullptr, e, "essai");
    }
  };
  Piloter(Memo::Annuler, "annule");
  lever("erreur-annulee");
  Piloter(Memo::Echap, "echappe");
  lever("erreur-echappee");
  Piloter(Memo::Valider, "en ouvrant la liste");
  lever("erreur-validee");
  ASSERT_EQ(RapportsRecus("erreur-validee", 1), 1u) << s.Journal();
  const std::string journal = s.Journal();
  EXPECT_NE(journal.find("<Commentaire>en ouvrant la liste</Commentaire>"), std::string::npos) << journal;
  EXPECT_NE(journal.find("<ClassName>EEssaiRapportee</ClassName>"), std::string::npos) << journal;
  // Posted in order on one thread: what the cancelled boxes would have sent came first.
  EXPECT_EQ(journal.find("erreur-annulee"), std::string::npos);
  EXPECT_EQ(journal.find("erreur-echappee"), std::string::npos);

  Creer(FSessions.get(), "http://127.0.0.1:" + std::to_string(s.PortHttp) + "/rapport-erreur.php");
  Piloter(Memo::Valider, "en clair");
  lever("erreur-en-clair");
  Creer(FSessions.get(), https);
  Piloter(Memo::Valider, "temoin");
  lever("erreur-temoin");
  ASSERT_EQ(RapportsRecus("erreur-temoin", 1), 1u);
  EXPECT_EQ(s.Journal().find("erreur-en-clair"), std::string::npos);
}

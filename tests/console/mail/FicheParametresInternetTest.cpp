// The internet parameters dialog and its editor: the settings in and out (cancel keeps
// what was stored, validation confirms both parts), the entries required, malformed
// addresses shown red with their hint (pixel probe), the contact address dialog that
// cannot close on a malformed address, and the test button delivering a real mail to
// Postfix after refreshing stale OAuth2 tokens at the token endpoint's stand-in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/mail/EnvoiEMail.h"
#include "console/mail/FicheChangementAdresseContact.h"
#include "console/mail/FicheParametresInternet.h"
#include "console/mail/ImplAncienEditeurParametresEmails.h"
#include "console/mail/ImplMethodeEnvoiEMailSmtpAsync.h"
#include "console/mail/TouchesModificatrices.h"
#include "console/mail/UtilitaireAdresseEmail.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVRadioCheck.h"
#include "framework/application/AttenteBoucleApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Path.h"
#include "framework/core/Progression.h"
#include "framework/core/ServicesApplication.h"
#include "framework/http/SessionsClientsHttp.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/CouleursQt.h"
#include "tests/framework/mail/EnvironnementParametresSMTP.h"
#include "tests/framework/mail/EssaiSmtp.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"
#include "tools/PointTermJetonSimule.h"

namespace fiche_parametres_internet_test
{
using outils::TPointTermJetonSimule;

// What the user is told, in order: "E:" errors, "I:" the others, each with its title.
class TMessagesVus : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_INTERFACES(IGestionMessageSimple)
public:
  using Heritee = TObjetInterfacable;
  TMessagesVus() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre, std::uint8_t AGenre,
                               std::uint16_t, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    // A title is followed by a bar, and no title leaves no bar: an error "X" titled "T" is kept as
    // "E:T|X", without title as "E:X". The tests compare these strings as they are.
    Vus.push_back((AGenre == GMS_Erreur ? "E:" : "I:") + (ATitre.empty() ? "" : ATitre + "|") + AMessage);
    // Answers at once, so no message box ever blocks a test.
    return 1;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    // Timed messages are not recorded: an empty Vus says nothing about them.
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 0; }
  std::vector<std::string> Vus;
};

// Puts a recorder behind the application's message stack for as long as the object lives, and
// takes it out at the end of the scope. Create it before the action whose messages are wanted,
// then read Messages->Vus.
struct MessagesEcoutes
{
  TRef<TMessagesVus> Messages = NouveauRef<TMessagesVus>();
  MessagesEcoutes()
  {
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(NouveauRef<TPileGestionMessageSimple>(Messages.get()).get()));
  }
  ~MessagesEcoutes() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
};

// Complete settings in which every mandatory entry is filled; the two arguments set separately
// whether the server part and the sender part are already confirmed.
TypeParametresSmtp Stockes(bool AConfigConfirmee, bool AExpediteurConfirme)
{
  // Starting from duplicates, the fields not set here keep their default value.
  // EnvoyerSurLeServeur is one of them, and the round-trip test counts on it.
  TypeParametresSmtp p = ParametresSmtpParDefaut().Dupliquer();
  TypeInfoExpediteurSmtp compte = InfoExpediteurSmtpParDefaut().Dupliquer();
  compte.NomEtAdresse = {"Secrétariat", "secretariat@ecole.fr"};
  compte.AdresseReponse = "reponses@ecole.fr";
  compte.ConserverUneCopie = true;
  compte.AdresseDesCopies = "archives@ecole.fr";
  compte.TousEnCopieCachee = true;
  compte.Confirmes = AExpediteurConfirme;
  p.ComptesExpediteur.AjouterInfoExpediteur(compte);
  p.ConfigSmtp.NomServeur = "smtp.ecole.fr";
  p.ConfigSmtp.PortTcpServeur = 587;
  p.ConfigSmtp.TimeOut = 10000;
  p.ConfigSmtp.Confirmes = AConfigConfirmee;
  return p;
}

// Enough for tests that fill, read or validate the dialog: it has no HTTP sessions, no identity
// source and no wait. The tests that send a mail build their own with these.
std::unique_ptr<TFicheParametresInternet> Fiche(bool AMasquerCopie = false)
{
  return std::unique_ptr<TFicheParametresInternet>(TKVCustomForm::Creer<TFicheParametresInternet>(
      nullptr, nullptr, nullptr, TypeSourceProfilsMessagerie{}, nullptr, nullptr, nullptr, false, nullptr, AMasquerCopie,
      true));
}

template <class F>
F* FicheOuverte()
{
  // Only a visible dialog counts, as a hidden one of the same kind may still exist. Gives null
  // when none is open.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = dynamic_cast<F*>(w); f && f->isVisible()) return f;
  return nullptr;
}

// Runs AAction on the open dialog of kind F once the modal loop runs.
template <class F>
void Pendant(std::function<void(F*)> AAction)
{
  // Must be called before the blocking call: the timer fires once the modal loop turns, when the
  // dialog is on screen. The action is copied into the timer's function, so it may be a temporary.
  // With no such dialog open, it is simply not run.
  QTimer::singleShot(0, [AAction] {
    if (F* f = FicheOuverte<F>()) AAction(f);
  });
}

// Counts the pixels of exactly this colour in a rendering of the widget. The smoothed edges of
// letters are blends and are not counted, so the result is a lower bound of what the eye sees.
std::size_t PixelsDeCouleur(QWidget* AWidget, TColor ACouleur)
{
  const QImage image = AWidget->grab().toImage();
  const QRgb cible = EnQColor(ACouleur).rgb();
  std::size_t n = 0;
  // The mask drops the alpha byte on both sides, leaving red, green and blue to be compared.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (cible & 0xFFFFFF)) ++n;
  return n;
}

TEST(UtilitaireAdresseEmail, CouleurEtAideSelonLesAdresses)
{
  struct Cas
  {
    const char* Texte;
    bool Multi, Une;
    // The wording follows the separator: a malformed text with a ";" gets the plural hint, one
    // without it the singular. A text well formed as a list has no hint.
    const char* Aide;
  } cas[] = {
      {"", true, false, ""},
      {"a@ecole.fr", true, true, ""},
      {" a@ecole.fr ; b@ecole.fr", true, false, ""},
      // A ";" makes a list: never one address.
      {"a@ecole.fr;pas-une-adresse", false, false, "Au moins une des adresses e-mail est mal formée."},
      {"a@ecole", false, false, "Adresse e-mail est mal formée."},
      {"a@ecole.fr;", false, false, "Au moins une des adresses e-mail est mal formée."},
      {"a@ecole.fr;b@ecole.fr", true, false, ""},
  };
  QWidget fenetre;
  // Owned by its parent window, which deletes it at the end of the test.
  auto* edit = new TKVEdit(&fenetre);
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Texte);
    TFont police;
    // A colour that is neither the window text's nor the malformed red, so that the font shows
    // whether the call touched it.
    police.SetColor(0xFF0000);
    EXPECT_EQ(TUtilitaireAdresseEmail::SetFontPourMultiAdressesMail(c.Texte, police, false), c.Multi);
    EXPECT_EQ(police.Color(), c.Multi ? 0xFF0000 : COULEUR_ADRESSE_MAL_FORMEE) << "kept when well formed, not edited";
    // Set again because the call above turns the font red for a malformed text, which would hide
    // what the next call does.
    police.SetColor(0xFF0000);
    // With true as last argument a well-formed text gets the window text colour; with false,
    // above, the font's own colour was left alone.
    EXPECT_EQ(TUtilitaireAdresseEmail::SetFontPourAdresseMail(c.Texte, police, true), c.Une);
    EXPECT_EQ(police.Color(), c.Une ? clWindowText : COULEUR_ADRESSE_MAL_FORMEE);

    // The same edit serves all cases, so a good text also has to wipe out the red and the hint of
    // the one before: the last case follows two malformed ones.
    TUtilitaireAdresseEmail::EditerDesAdresses(c.Texte, edit);
    EXPECT_EQ(edit->text().toStdString(), c.Texte);
    EXPECT_EQ(edit->toolTip().toStdString(), c.Aide);
    // The edit accepts a list, so its colour follows Multi and not Une.
    EXPECT_EQ(edit->palette().color(QPalette::Text), EnQColor(c.Multi ? clWindowText : COULEUR_ADRESSE_MAL_FORMEE));
  }
}

// The red is the one of a Windows value 1E00DC: red DC, green 00, blue 1E, seen on screen.
TEST(FicheParametresInternet, AdresseMalFormeeEnRougeAvecSonAide)
{
  auto fiche = Fiche();
  TypeParametresSmtp p = Stockes(true, true);
  TypeInfoExpediteurSmtp compte = p.GetInfoExpediteur();
  // The first address is good and the second has no domain: one bad item is enough to mark the
  // whole text.
  compte.NomEtAdresse.Adresse = "secretariat@ecole.fr;direction@";
  compte.AdresseReponse = "reponses@ecole.fr";
  p.ComptesExpediteur.AjouterInfoExpediteur(compte);
  // Removes the well-formed account that Stockes had put first, leaving the malformed one as the
  // only account to show.
  p.ComptesExpediteur.InfoExpediteurs.erase(p.ComptesExpediteur.InfoExpediteurs.begin());
  fiche->SetParametresSmtp(p);
  fiche->show();
  QApplication::processEvents();
  EXPECT_EQ(EnQColor(COULEUR_ADRESSE_MAL_FORMEE), QColor(0xDC, 0x00, 0x1E));
  // A small threshold and not an exact count, since the number of fully coloured pixels depends on
  // the font. The reply edit, well formed, serves as the counterpart with none at all.
  EXPECT_GT(PixelsDeCouleur(fiche->EditEmail(), COULEUR_ADRESSE_MAL_FORMEE), 10u);
  EXPECT_EQ(PixelsDeCouleur(fiche->EditReplyTo(), COULEUR_ADRESSE_MAL_FORMEE), 0u);
  EXPECT_EQ(fiche->EditEmail()->toolTip().toStdString(), "Au moins une des adresses e-mail est mal formée.");
  EXPECT_EQ(fiche->EditReplyTo()->toolTip().toStdString(), "");

  // Mended on leaving the edit: black again, no hint; a new mistake shows at once.
  fiche->EditEmail()->setText("secretariat@ecole.fr");
  // setText moves no focus, so the handler for leaving the edit is called by hand.
  fiche->EditEmailExit(fiche->EditEmail());
  QApplication::processEvents();
  EXPECT_EQ(PixelsDeCouleur(fiche->EditEmail(), COULEUR_ADRESSE_MAL_FORMEE), 0u);
  EXPECT_EQ(fiche->EditEmail()->toolTip().toStdString(), "");
  fiche->EditReplyTo()->setText("reponses.ecole.fr");
  fiche->EditEmailExit(fiche->EditReplyTo());
  EXPECT_EQ(fiche->EditReplyTo()->toolTip().toStdString(), "Adresse e-mail est mal formée.");
  // Shown, never enforced.
  MessagesEcoutes messages;
  // The reply address is still malformed at this point. Validation looks for missing entries, as
  // SaisiesObligatoires shows, and so accepts it without a message.
  EXPECT_TRUE(fiche->ValiderSaisie());
  EXPECT_TRUE(messages.Messages->Vus.empty());
  fiche->hide();
}

TEST(FicheParametresInternet, ParametresAllerRetour)
{
  auto fiche = Fiche();
  fiche->SetParametresSmtp(Stockes(true, true));
  EXPECT_EQ(fiche->EditName()->text().toStdString(), "Secrétariat");
  EXPECT_TRUE(fiche->chkCustomReply()->Checked());
  EXPECT_TRUE(fiche->EditAdresseDesCopies()->isEnabled());
  // No identity source: the choice is hidden and the typed identity is used.
  EXPECT_TRUE(fiche->rbUtiliserIdenteConnectee()->isHidden());
  EXPECT_TRUE(fiche->rbIdentitePersonnalisee()->Checked());
  EXPECT_EQ(fiche->lblParamSMTPServeur()->Caption(), "Les paramètres définis pour ce poste sont :");
  EXPECT_EQ(fiche->lblApercuParamSMTPServeur()->Caption(), "smtp.ecole.fr:587");
  EXPECT_FALSE(fiche->lblApercuParamSMTPServeur()->isHidden());

  // Unticking the reply box keeps the address: the box only enables the edit.
  fiche->chkCustomReply()->SetChecked(false);
  EXPECT_FALSE(fiche->EditReplyTo()->isEnabled());
  fiche->EditName()->setText(" Direction ");
  // The spaces around the address are dropped when the settings are read back, whereas those
  // around the name are kept.
  fiche->EditEmail()->setText("  direction@ecole.fr ");
  const TypeParametresSmtp lu = fiche->GetParametresSmtp();
  const TypeInfoExpediteurSmtp e = lu.GetInfoExpediteur();
  EXPECT_EQ(e.AdresseReponse, "reponses@ecole.fr");
  EXPECT_EQ(e.NomEtAdresse.Nom, " Direction ") << "the name as typed";
  EXPECT_EQ(e.NomEtAdresse.Adresse, "direction@ecole.fr");
  EXPECT_TRUE(e.ConserverUneCopie);
  EXPECT_EQ(e.AdresseDesCopies, "archives@ecole.fr");
  EXPECT_TRUE(e.TousEnCopieCachee);
  EXPECT_TRUE(e.EnvoyerSurLeServeur) << "as stored (the default account's)";
  EXPECT_TRUE(lu.ComptesExpediteur.EnvoyerSurLeServeur);
  EXPECT_FALSE(e.UtiliserIdentiteConnecte) << "no connected identity to use";
  // The address has changed from secretariat@ to direction@, yet there is still one account: the
  // edited one replaces the old instead of joining it, and CompteUtilise follows the new address.
  ASSERT_EQ(lu.ComptesExpediteur.InfoExpediteurs.size(), 1u);
  EXPECT_EQ(lu.ComptesExpediteur.CompteUtilise, "direction@ecole.fr");
  // Stockes builds the same values at each call, so a fresh one serves as the reference: the
  // server part, which this dialog only displays, comes back unchanged.
  EXPECT_TRUE(lu.ConfigSmtp.Equals(Stockes(true, true).ConfigSmtp));

  // Incomplete server settings: said in red.
  TypeParametresSmtp sansServeur = Stockes(false, true);
  // Only the name is emptied, the port stays 587. The preview label is then hidden instead of
  // showing half an address.
  sansServeur.ConfigSmtp.NomServeur.clear();
  fiche->SetParametresSmtp(sansServeur);
  EXPECT_EQ(fiche->lblParamSMTPServeur()->Caption(), "Les paramètres SMTP liés à ce poste ne sont pas définis");
  EXPECT_EQ(fiche->lblParamSMTPServeur()->Font().Color(), COULEUR_ADRESSE_MAL_FORMEE);
  EXPECT_TRUE(fiche->lblApercuParamSMTPServeur()->isHidden());
}

// The sender's name takes no more than its stored field: typed or pasted, the rest is left
// out (with the edit's word on it) and never saved.
TEST(FicheParametresInternet, NomDeLExpediteurBorne)
{
  auto fiche = Fiche();
  fiche->SetParametresSmtp(Stockes(true, true));
  fiche->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fiche.get()));
  // Taken from the dialog itself, so the test follows if the limit changes.
  const int max = TFicheParametresInternet::LONGUEUR_NOM_MAX;
  fiche->EditName()->clear();
  // The keys and the paste shortcut that follow are meant for the focused edit.
  fiche->EditName()->setFocus();
  QTest::keyClicks(fiche->EditName(), QString(max + 20, QLatin1Char('a')));
  EXPECT_EQ(fiche->EditName()->text().size(), max);
  fiche->EditName()->clear();
  // Pasting enters the edit by another way than typing, in one piece far beyond the limit; it has
  // to be cut at the same length.
  QApplication::clipboard()->setText(QString(10000, QLatin1Char('b')));
  QTest::keyClick(fiche->EditName(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(fiche->EditName()->text().size(), max);
  // A std::string counts bytes and the edit counts characters. They agree here because "b" takes
  // one byte in UTF-8; an accented letter would take two.
  EXPECT_EQ(fiche->GetParametresSmtp().GetInfoExpediteur().NomEtAdresse.Nom.size(), static_cast<std::size_t>(max));
  fiche->hide();
}

// Hidden keep-a-copy controls still give back the stored values.
TEST(FicheParametresInternet, CopieMasqueeGardeLesValeurs)
{
  auto fiche = Fiche(true);
  fiche->SetParametresSmtp(Stockes(true, true));
  // A child is visible only if its window is shown, so without this call the two checks below
  // would pass whatever the option.
  fiche->show();
  QApplication::processEvents();
  EXPECT_FALSE(fiche->CBConserverUneCopie()->isVisible());
  EXPECT_FALSE(fiche->EditAdresseDesCopies()->isVisible());
  const TypeInfoExpediteurSmtp e = fiche->GetParametresSmtp().GetInfoExpediteur();
  EXPECT_TRUE(e.ConserverUneCopie);
  EXPECT_EQ(e.AdresseDesCopies, "archives@ecole.fr");
  fiche->hide();
}

TEST(FicheParametresInternet, SaisiesObligatoires)
{
  // The checks run in order (name, address, address of the copies) and stop at the first failure:
  // with all three missing, only the name is asked for. The address of the copies is required only
  // when the box is ticked, as the fourth and fifth rows show.
  struct Cas
  {
    const char* Nom;
    const char* Adresse;
    bool Copie;
    const char* Copies;
    const char* Message;  // empty: accepted
  } cas[] = {
      {"", "a@ecole.fr", false, "", "Vous devez spécifier le nom de l'expéditeur."},
      {"A", "", false, "", "Vous devez spécifier l'adresse électronique de l'expéditeur."},
      {"", "", true, "", "Vous devez spécifier le nom de l'expéditeur."},
      {"A", "a@ecole.fr", true, "", "Vous devez spécifier l'adresse électronique de destination des copies."},
      {"A", "a@ecole.fr", false, "", ""},
      {" ", "a@ecole.fr", true, "x", ""},  // emptiness on the text as typed
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(std::string(c.Nom) + "|" + c.Adresse);
    // A new recorder for each case, so its list holds the messages of that case alone. Declared
    // before the dialog, it also outlives it.
    MessagesEcoutes messages;
    auto fiche = Fiche();
    fiche->SetParametresSmtp(Stockes(true, true));
    fiche->EditName()->setText(c.Nom);
    fiche->EditEmail()->setText(c.Adresse);
    fiche->CBConserverUneCopie()->SetChecked(c.Copie);
    fiche->EditAdresseDesCopies()->setText(c.Copies);
    // An empty expected message means the entries are accepted, so validation must succeed exactly
    // in those cases.
    EXPECT_EQ(fiche->ValiderSaisie(), *c.Message == 0);
    EXPECT_EQ(messages.Messages->Vus,
              *c.Message ? std::vector<std::string>{std::string("E:") + c.Message} : std::vector<std::string>{});
  }
}

// Through the storage's editor: cancel leaves the stored settings (unconfirmed parts
// included) as they were; validation confirms both parts.
TEST(FicheParametresInternet, EditeurAnnulerEtValider)
{
  auto editeur = NouveauRef<TAncienEditeurParametresEmails>(nullptr, nullptr, nullptr, nullptr, true, nullptr);
  EXPECT_TRUE(editeur->Disponible());
  // The pair with both parts confirmed is left out: validating it would change neither flag and so
  // prove nothing.
  for (auto [config, expediteur] : {std::pair{false, true}, std::pair{true, false}, std::pair{false, false}})
  {
    SCOPED_TRACE(std::to_string(config) + std::to_string(expediteur));
    TypeParametresSmtp p = Stockes(config, expediteur);
    // Queued before Editer, which does not return until the dialog is closed; the click on Cancel
    // is what lets it return.
    Pendant<TFicheParametresInternet>([](TFicheParametresInternet* F) {
      F->EditName()->setText("Autre");
      F->BtnAnnuler()->click();
    });
    EXPECT_FALSE(editeur->Editer(p, nullptr, 0, nullptr, nullptr));
    // The flags must still be those passed in: opening the dialog and leaving it confirms nothing,
    // and the name typed in it is lost.
    EXPECT_EQ(p.ConfigSmtp.Confirmes, config);
    EXPECT_EQ(p.GetInfoExpediteur().Confirmes, expediteur);
    EXPECT_EQ(p.GetInfoExpediteur().NomEtAdresse.Nom, "Secrétariat");

    // The same settings are edited again after the cancelled attempt, this time validated.
    Pendant<TFicheParametresInternet>([](TFicheParametresInternet* F) {
      F->EditName()->setText("Autre");
      F->BtnValider()->click();
    });
    EXPECT_TRUE(editeur->Editer(p, nullptr, 0, nullptr, nullptr));
    EXPECT_TRUE(p.ConfigSmtp.Confirmes);
    EXPECT_TRUE(p.GetInfoExpediteur().Confirmes);
    EXPECT_EQ(p.GetInfoExpediteur().NomEtAdresse.Nom, "Autre");
  }
  // The option bits reach the dialog.
  TypeParametresSmtp p = Stockes(true, true);
  // Starts as true so that the check fails if the action never ran; only a look at the open dialog
  // can make it false.
  bool copieVisible = true;
  Pendant<TFicheParametresInternet>([&](TFicheParametresInternet* F) {
    copieVisible = F->CBConserverUneCopie()->isVisible();
    F->BtnAnnuler()->click();
  });
  editeur->Editer(p, nullptr, OPT_EDITEUR_SMTP_MASQUER_COPIE, nullptr, nullptr);
  EXPECT_FALSE(copieVisible);
}

TEST(FicheChangementAdresseContact, NeSeFermeQueSurUneAdresseBienFormee)
{
  std::unique_ptr<TFicheChangementAdresseContact> fiche(TKVCustomForm::Creer<TFicheChangementAdresseContact>(nullptr));
  EXPECT_EQ(fiche->Caption(), "E-mail du destinataire :");
  fiche->SetAdresse("contact@ecole");
  // Filled from inside the modal loop and compared after ShowModal has returned, which also fixes
  // the order of the observations.
  std::vector<std::string> etapes;
  Pendant<TFicheChangementAdresseContact>([&](TFicheChangementAdresseContact* F) {
    etapes.push_back(F->edtEmailContact()->toolTip().toStdString());
    // Three ways out are tried in a row on a malformed address: Cancel, OK and the window's close.
    // "ouverte" is noted after the last, so each of them must have been refused.
    F->btnCancel()->click();
    F->btnOk()->click();
    F->close();
    etapes.push_back(F->isVisible() ? "ouverte" : "fermée");
    etapes.push_back(F->edtEmailContact()->palette().color(QPalette::Text) == QColor(0xDC, 0x00, 0x1E) ? "rouge"
                                                                                                     : "noire");
    // The address has to be mended before the last click: with every way out refused, ShowModal
    // would never return.
    F->edtEmailContact()->setText("contact@ecole.fr");
    F->edtEmailContactChange();
    F->btnOk()->click();
  });
  EXPECT_EQ(fiche->ShowModal(), mrOk);
  EXPECT_EQ(etapes, (std::vector<std::string>{"Adresse e-mail est mal formée.", "ouverte", "rouge"}));
  EXPECT_EQ(fiche->Adresse(), "contact@ecole.fr");

  // Even Cancel waits for a well-formed address; a list of two is not one address.
  fiche->SetAdresse("a@ecole.fr;b@ecole.fr");
  Pendant<TFicheChangementAdresseContact>([&](TFicheChangementAdresseContact* F) {
    F->btnCancel()->click();
    // Added to the observations of the first half, hence the look at the last element only.
    etapes.push_back(F->isVisible() ? "ouverte" : "fermée");
    F->edtEmailContact()->setText("b@ecole.fr");
    F->btnCancel()->click();
  });
  EXPECT_EQ(fiche->ShowModal(), mrCancel);
  EXPECT_EQ(etapes.back(), "ouverte");
}

// ---------------------------------------------------------------------------------------

// An opener that writes each document it is given on a line of its journal.
struct OuvreurEnregistreur
{
  OuvreurEnregistreur()
  {
    std::string modele = (std::filesystem::temp_directory_path() / "ouvreur-XXXXXX").string();
    // mkdtemp replaces the six X in place and creates the directory, so it needs a writable
    // buffer, given by data(). The name in modele is the real one only after the call.
    if (!::mkdtemp(modele.data())) throw std::runtime_error("mkdtemp");
    Dossier = modele;
    Journal = Dossier + "/journal";
    const std::string script = Dossier + "/ouvreur.sh";
    // The stream is a temporary, closed at the end of the statement: the script is complete on
    // disk before it is made executable and used. The journal is opened in append mode, so several
    // openings give several lines.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Journal << "'\nexit 0\n";
    ::chmod(script.c_str(), 0755);
    DefinirProgrammeOuverture(script);
  }
  ~OuvreurEnregistreur()
  {
    // The global opener is reset first, so that it no longer names a script whose directory is
    // about to be removed.
    DefinirProgrammeOuverture({});
    std::filesystem::remove_all(Dossier);
  }
  // Gives "" when nothing was opened, the journal being created by the first opening.
  std::string Lu() const
  {
    std::ifstream f(Journal);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string Dossier, Journal;
};

// A file that cannot be opened gives "", the same as an empty one; a caller searching for an
// absence must first check that something was read.
std::string Contenu(const std::string& AFichier)
{
  std::ifstream f(AFichier);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The console's loop, wait and asynchronous SMTP method; HTTP sessions that trust the
// token endpoint's stand-in.
class TestEnvoiReel : public parametres_smtp_test::EnvironnementParametresSMTP
{
protected:
  void SetUp() override
  {
    EnvironnementParametresSMTP::SetUp();
    ASSERT_EQ(FPointTerm.Echec(), "");
    // Only installed here, not owned by the main loop pointer: TearDown has to clear that pointer
    // before this member is destroyed.
    FBoucle = CreerBoucleAsio();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBoucleApplication>();
    FSessions = NouveauRef<TSessionsClientsHttp>(FRacine + "/http/", "Essai/1.0");
    FSessions->DefinirAutoritesDeConfiance(FPointTerm.FichierCertificat());
    FGestionnaire = NouveauRef<TGestionnaireMethodeEnvoiEMail>(NouveauRef<TInstanciateurConvertisseurStandard>().get(),
                                                               NouveauRef<TInstanciateurProtectionEnvoi>().get());
    // The dialog finds the sending method through this manager; the method gets the same wait as
    // the dialogs built below.
    FGestionnaire->AjouterConstructeur(NouveauRef<TConstructeurMethodeSmtpAsync>(FAttente.get()).get());
  }
  void TearDown() override
  {
    // Done here and not in the test, so that the simulated Shift and Ctrl do not reach the next
    // test even when an ASSERT stops this one.
    DefinirLectureTouchesModificatrices({});
    // The manager, whose SMTP method was given the wait, is released before the wait itself. The
    // main loop is cleared next, and the base class, set up first, is torn down last.
    FGestionnaire = nullptr;
    FSessions = nullptr;
    TServicesApplication::Arreter();
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
    EnvironnementParametresSMTP::TearDown();
  }

  // Declared first among these members, so it is destroyed after all the others.
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TPointTermJetonSimule FPointTerm;
  TRef<TSessionsClientsHttp> FSessions;
  TRef<TGestionnaireMethodeEnvoiEMail> FGestionnaire;
};

TEST_F(TestEnvoiReel, JetonsActualisesPuisCourrierLivre)
{
  KV_SERVEURS_MAIL(postfix);
  using S = TServeurPostfixEssai;
  TypeParametresSmtp p = ParametresSmtpParDefaut().Dupliquer();
  TypeInfoExpediteurSmtp compte = InfoExpediteurSmtpParDefaut().Dupliquer();
  compte.NomEtAdresse = {"Jeton", S::UtilisateurJeton};
  // The test mail goes from the sender to the sender: this address is expected below both as
  // sender and as only recipient.
  p.ComptesExpediteur.AjouterInfoExpediteur(compte);
  p.ConfigSmtp = essai_smtp::AvecJeton(essai_smtp::Config(postfix->PortStartTlsLoginXOAuth2()), S::UtilisateurJeton,
                                       "jeton-perime");
  p.ConfigSmtp.ConfigOAuth.PointTermJeton = FPointTerm.Url();
  p.ConfigSmtp.ConfigOAuth.JetonActualisation = TypeMotDePasseChiffre::Create("actualisation-1");
  // With an expiry of 0 the access token counts as stale, so the test button has to refresh it
  // before it connects.
  p.ConfigSmtp.ConfigOAuth.ExpirationJetonAcces = 0;
  p.InitialiserValeursChiffrees();
  // The token granted is the one the Postfix user logs in with. The settings hold only
  // "jeton-perime" until then, so the delivered mail shows that the new token was used at once.
  FPointTerm.Programmer({TPointTermJetonSimule::JetonAccorde(S::Jeton, 3600)});

  MessagesEcoutes messages;
  OuvreurEnregistreur ouvreur;
  // Simulates both keys held down during the click, which is how the button is asked for a trace.
  DefinirLectureTouchesModificatrices([] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier); });
  std::unique_ptr<TFicheParametresInternet> fiche(TKVCustomForm::Creer<TFicheParametresInternet>(
      nullptr, FSessions.get(), nullptr, TypeSourceProfilsMessagerie{}, FInformation.get(), nullptr, FAttente.get(),
      false, nullptr, false, true));
  fiche->SetParametresSmtp(p);
  fiche->SetGestionnaireMethodeEnvoi(FGestionnaire.get());
  // The Postfix serves the whole program: the mails of other tests are there already.
  const std::size_t avant = postfix->Courriers().size();
  fiche->BtnTesterSmtpClick();
  // Two messages are expected, one for the refresh and one for the outcome. The second depends on
  // the server and comes only while the loop turns.
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return messages.Messages->Vus.size() >= 2; }, 30000))
      << ::testing::PrintToString(messages.Messages->Vus);

  ASSERT_EQ(FPointTerm.Requetes().size(), 1u) << ::testing::PrintToString(messages.Messages->Vus);
  EXPECT_EQ(FPointTerm.Requetes()[0].Champs.at("refresh_token"), "actualisation-1");
  ASSERT_EQ(messages.Messages->Vus.size(), 2u) << ::testing::PrintToString(messages.Messages->Vus);
  EXPECT_EQ(messages.Messages->Vus[0], "I:Les jetons OAuth pour l'envoi des e-mails ont été actualisés.");
  // Only the title and its bar are compared, the text behind them being left free.
  EXPECT_TRUE(messages.Messages->Vus[1].starts_with(
      "I:La connexion avec le serveur SMTP a pu être établie à partir de ce poste.|"))
      << messages.Messages->Vus[1];
  const auto livres = postfix->AttendreCourriers(avant + 1);
  ASSERT_EQ(livres.size(), avant + 1);
  EXPECT_EQ(livres.back().Expediteur, S::UtilisateurJeton);
  EXPECT_EQ(livres.back().Destinataires, std::vector<std::string>{S::UtilisateurJeton});
  EXPECT_NE(livres.back().Contenu.find("Test d'envoi d'e-mail"), std::string::npos);

  // Shift and Ctrl: the trace was written, opened, and shows no token.
  const std::string trace = GetRepertoireTemporaire() + "TestParametresSmtp.log";
  // One line exactly: the trace was opened once, and under this path.
  EXPECT_EQ(ouvreur.Lu(), trace + "\n");
  const std::string lu = Contenu(trace);
  // Without this check a missing trace would pass the two searches below, since nothing can be
  // found in an empty text.
  EXPECT_FALSE(lu.empty());
  EXPECT_EQ(lu.find(S::Jeton), std::string::npos);
  EXPECT_EQ(lu.find("actualisation-1"), std::string::npos);

  // The refreshed tokens are part of what the dialog gives back once validated.
  fiche->BtnValiderClick();
  EXPECT_EQ(fiche->ModalResult(), mrOk);
  const TypeParametresSmtp valides = fiche->GetParametresSmtp();
  // Neither token was typed by hand: the new one got here from the refresh made by the test
  // button, and validation keeps it.
  EXPECT_EQ(valides.ConfigSmtp.ConfigOAuth.JetonAcces.Valeur(), S::Jeton);
  EXPECT_GT(valides.ConfigSmtp.ConfigOAuth.ExpirationJetonAcces, 0);
  EXPECT_TRUE(valides.ConfigSmtp.Confirmes);
  EXPECT_TRUE(valides.GetInfoExpediteur().Confirmes);
}

TEST_F(TestEnvoiReel, ActualisationRefuseeArreteLeTest)
{
  TypeParametresSmtp p = ParametresSmtpParDefaut().Dupliquer();
  TypeInfoExpediteurSmtp compte = InfoExpediteurSmtpParDefaut().Dupliquer();
  compte.NomEtAdresse = {"Jeton", "jeton@exemple.test"};
  p.ComptesExpediteur.AjouterInfoExpediteur(compte);
  // Port 1 is never needed: the refused refresh ends the test before any connection, which is why
  // a single message is expected.
  p.ConfigSmtp = essai_smtp::AvecJeton(essai_smtp::Config(1), "jeton@exemple.test", "jeton-perime");
  p.ConfigSmtp.ConfigOAuth.PointTermJeton = FPointTerm.Url();
  p.ConfigSmtp.ConfigOAuth.JetonActualisation = TypeMotDePasseChiffre::Create("r");
  p.ConfigSmtp.ConfigOAuth.ExpirationJetonAcces = 0;
  p.InitialiserValeursChiffrees();
  FPointTerm.Programmer({TPointTermJetonSimule::Erreur(400, "invalid_grant")});
  MessagesEcoutes messages;
  std::unique_ptr<TFicheParametresInternet> fiche(TKVCustomForm::Creer<TFicheParametresInternet>(
      nullptr, FSessions.get(), nullptr, TypeSourceProfilsMessagerie{}, FInformation.get(), nullptr, FAttente.get(),
      false, nullptr, false, true));
  fiche->SetParametresSmtp(p);
  fiche->SetGestionnaireMethodeEnvoi(FGestionnaire.get());
  fiche->BtnTesterSmtpClick();
  // Read without turning the loop: a refused refresh is reported before the click handler returns.
  EXPECT_EQ(messages.Messages->Vus,
            std::vector<std::string>{"E:L'actualisation des jetons OAuth pour l'envoi des e-mails a échoué."});
  // A refused refresh leaves the former token in place.
  EXPECT_EQ(fiche->GetParametresSmtp().ConfigSmtp.ConfigOAuth.JetonAcces.Valeur(), "jeton-perime");

  // Incomplete settings are refused before anything is sent.
  messages.Messages->Vus.clear();
  // The token in p is still stale, so a refresh would be due. The count of one request at the end
  // shows that completeness is checked before the endpoint is asked.
  p.ConfigSmtp.NomServeur.clear();
  fiche->SetParametresSmtp(p);
  fiche->BtnTesterSmtpClick();
  EXPECT_EQ(messages.Messages->Vus, std::vector<std::string>{"E:Les paramètres d'envoi des e-mails sont incomplets."});
  EXPECT_EQ(FPointTerm.Requetes().size(), 1u);
}
// A peer stopped (kill -STOP) until Reprendre, resumed at the latest at the end.
struct PairArrete
{
  // A stopped process answers nothing, but the kernel still completes connections on its listening
  // socket: the client finds itself connected to a silent server, not refused.
  explicit PairArrete(pid_t APid) : Pid(APid) { ::kill(Pid, SIGSTOP); }
  ~PairArrete() { Reprendre(); }
  void Reprendre()
  {
    // The test on Pid matters as much as the signal: after a first call Pid is -1, and kill with
    // -1 would signal every process it may reach. It also makes the destructor harmless after an
    // explicit Reprendre.
    if (Pid > 0) ::kill(Pid, SIGCONT);
    Pid = -1;
  }
  pid_t Pid;
};

// The patience of the settings test, shown and hidden.
class TPatiencesVues : public TObjetInterfacable, public virtual IFabriqueProgression, public virtual IProgression
{
  KV_INTERFACES(IFabriqueProgression, IProgression)
public:
  using Heritee = TObjetInterfacable;
  TPatiencesVues() : TObjetInterfacable(true) {}
  TRef<IFabriqueProgressionAsync> GetFabriqueAsync() override { return {}; }
  TRef<IProgression> CreerProgression(TKVPatienceOptions, const std::string&) override
  {
    // The factory hands out itself as the progression, so whatever the dialog shows or hides is
    // read on the object the test holds. One display at a time can be followed this way.
    return TRef<IProgression>(this);
  }
  // Never reports an interruption, so the test of the settings runs until the server answers.
  bool EstInterrompu() override { return false; }
  void NettoyerInterruption() override {}
  void SetTitre(const std::string&) override {}
  void SetTexteInfo(const std::string&) override {}
  std::int32_t GetValeur() override { return 0; }
  void SetValeur(std::int32_t) override {}
  std::int32_t GetValeurMin() override { return 0; }
  void SetValeurMin(std::int32_t) override {}
  std::int32_t GetValeurMax() override { return 0; }
  void SetValeurMax(std::int32_t) override {}
  void Avancer(std::int32_t) override {}
  TKVPatienceOptions GetOptions() override { return {}; }
  void SetOptions(TKVPatienceOptions) override {}
  bool EstAffiche() override { return Affichee; }
  TRectEcran GetScreenRect() override { return {}; }
  void Afficher() override { Affichee = true; }
  void Masquer() override
  {
    Affichee = false;
    // The count tells "hidden again" from "not yet shown", as Affichee is false in both cases.
    ++Masquees;
  }
  bool Affichee = false;
  int Masquees = 0;
};

TypeParametresSmtp SurLeSink(std::uint16_t APort)
{
  TypeParametresSmtp p = Stockes(true, true);
  // Replaces the whole server part and keeps the sender of Stockes. The time-out has to be set
  // after this line, which would otherwise overwrite it.
  p.ConfigSmtp = essai_smtp::Config(APort, false, true);
  // Far beyond the hold: the answer, not the time-out, ends the test.
  p.ConfigSmtp.TimeOut = 60000;
  return p;
}

// The settings test against a server holding its answer: the click returns at once, the
// loop serves the windows meanwhile (keys typed in another field all kept), a second click
// sends nothing more, and the outcome is told once the server answers.
TEST_F(TestEnvoiReel, ServeurLentSaisieGardeeResultatALaReponse)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  TSmtpSinkEssai sink;
  MessagesEcoutes messages;
  std::unique_ptr<TFicheParametresInternet> fiche(TKVCustomForm::Creer<TFicheParametresInternet>(
      nullptr, FSessions.get(), nullptr, TypeSourceProfilsMessagerie{}, FInformation.get(), nullptr, FAttente.get(),
      false, nullptr, false, true));
  fiche->SetParametresSmtp(SurLeSink(sink.Port()));
  fiche->SetGestionnaireMethodeEnvoi(FGestionnaire.get());
  fiche->show();
  const QString avant = fiche->EditReplyTo()->text();
  {
    // The server is stopped for the length of this block and resumed by the destructor at its
    // closing brace, so everything checked inside happens without an answer.
    PairArrete arret(sink.Pid());
    QTest::mouseClick(fiche->BtnTesterSmtp(), Qt::LeftButton);
    // Not a wait: the loop's turns while the server holds, the outcome still to come.
    for (int i = 0; i < 20; ++i) FBoucle->ExecuterUnPas(10);
    QTest::keyClicks(fiche->EditReplyTo(), "abc");
    // A click while a test is under way must start nothing. The proof comes after the block: one
    // message and one transaction, not two.
    QTest::mouseClick(fiche->BtnTesterSmtp(), Qt::LeftButton);
    // Not a wait: the loop's turns while the server holds, the outcome still to come.
    for (int i = 0; i < 20; ++i) FBoucle->ExecuterUnPas(10);
    QTest::keyClicks(fiche->EditReplyTo(), "def");
    // Read while the server is still stopped: both groups of keys have arrived, those typed before
    // and those typed after the second click.
    EXPECT_EQ(fiche->EditReplyTo()->text(), avant + "abcdef");
    EXPECT_TRUE(messages.Messages->Vus.empty()) << ::testing::PrintToString(messages.Messages->Vus);
    EXPECT_TRUE(sink.Transactions().empty());
  }
  // The wait ends at the first message; the exact count that follows then rules out a second one
  // already told.
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return !messages.Messages->Vus.empty(); }, 30000));
  ASSERT_EQ(messages.Messages->Vus.size(), 1u) << ::testing::PrintToString(messages.Messages->Vus);
  EXPECT_TRUE(messages.Messages->Vus[0].starts_with(
      "I:La connexion avec le serveur SMTP a pu être établie à partir de ce poste.|"))
      << messages.Messages->Vus[0];
  EXPECT_EQ(sink.AttendreTransactions(1).size(), 1u);
  EXPECT_EQ(fiche->EditReplyTo()->text(), avant + "abcdef");

  // Once told, the button tests again.
  messages.Messages->Vus.clear();
  QTest::mouseClick(fiche->BtnTesterSmtp(), Qt::LeftButton);
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return !messages.Messages->Vus.empty(); }, 30000));
  // The sink keeps its transactions from the start, so two means one more than before this click.
  EXPECT_EQ(sink.AttendreTransactions(2).size(), 2u);
}

// A form closed while its test waits for the server hears nothing of the outcome; the
// patience still goes.
TEST_F(TestEnvoiReel, FicheFermeePendantLeTestNEntendRien)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  TSmtpSinkEssai sink;
  MessagesEcoutes messages;
  const auto patiences = NouveauRef<TPatiencesVues>();
  // Has the dialog find the recorder when it asks for a progression factory.
  TSingletonDictionnaireExtensions::AjouterExtension(IFabriqueProgression::IID,
                                                      TRef<IFabriqueProgression>(patiences.get()));
  // Declared before the dialog, so the extension is removed after the dialog is gone, and also
  // when an ASSERT ends the test early.
  struct Retrait
  {
    ~Retrait() { TSingletonDictionnaireExtensions::SupprimerExtension(IFabriqueProgression::IID); }
  } retrait;
  std::unique_ptr<TFicheParametresInternet> fiche(TKVCustomForm::Creer<TFicheParametresInternet>(
      nullptr, FSessions.get(), nullptr, TypeSourceProfilsMessagerie{}, FInformation.get(), nullptr, FAttente.get(),
      false, nullptr, false, true));
  fiche->SetParametresSmtp(SurLeSink(sink.Port()));
  fiche->SetGestionnaireMethodeEnvoi(FGestionnaire.get());
  {
    PairArrete arret(sink.Pid());
    QTest::mouseClick(fiche->BtnTesterSmtp(), Qt::LeftButton);
    // Shown by the click itself, before the loop has made a single turn.
    EXPECT_TRUE(patiences->Affichee);
    // Not a wait: the loop's turns while the server holds.
    for (int i = 0; i < 10; ++i) FBoucle->ExecuterUnPas(10);
    // Destroyed while the server is still stopped, so the answer can only arrive once the form no
    // longer exists.
    fiche.reset();
  }
  // No message is expected, so the hiding of the patience is the sign that the test has ended; it
  // must come although the form that asked for it is gone.
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return patiences->Masquees == 1; }, 30000));
  // Closing the form does not call the mail back: it is delivered once the server resumes, and
  // only the report of it is dropped.
  EXPECT_EQ(sink.AttendreTransactions(1).size(), 1u);
  EXPECT_FALSE(patiences->Affichee);
  EXPECT_TRUE(messages.Messages->Vus.empty()) << ::testing::PrintToString(messages.Messages->Vus);
}
}  // namespace fiche_parametres_internet_test

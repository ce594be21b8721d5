/*
 * Shows the messaging parameters frame in a dialog with Cancel and OK buttons and, above it, a
 * button offering the profiles given by the source. The constructor creates the panels and
 * buttons, then KVSkinFormCreate creates the frame, runs the source, sorts its answer and places
 * everything by hand. Choosing a profile loads its configuration into the frame, and GetConfigSmtp
 * reads the result back from there. OK closes the dialog only when the frame accepts its input.
 */
#include "console/mail/FicheConfigurationSmtp.h"

#include <QString>

#include <algorithm>
#include <exception>

#include "console/mail/FrameParametresMessagerie.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVSkinPanel.h"

KV_CLASSE_IMPL(TFicheConfigurationSmtp)

TFicheConfigurationSmtp::TFicheConfigurationSmtp(QObject* AOwner, IInformationApplication* AInformationApplication,
                                                 ISessionsClientsHttp* ASessions, IAttente* AAttente,
                                                 TypeSourceProfilsMessagerie ASource,
                                                 const TypeParametresSmtp& AParametres,
                                                 bool AAfficherAnciennesVersionsTLS)
    : TKVSkinForm(AOwner),
      FInformationApplication(AInformationApplication),
      FSessions(ASessions),
      FAttente(AAttente),
      FSource(std::move(ASource)),
      FParametres(AParametres.Dupliquer()),
      FAfficherAnciennesVersionsTLS(AAfficherAnciennesVersionsTLS)
{
  FpnlProfilsMessagerie = new TKVSkinPanel(this);
  FpnlProfilsMessagerie->setObjectName("pnlProfilsMessagerie");
  FbtnRecuperationProfils = new TKVButton(FpnlProfilsMessagerie);
  FbtnRecuperationProfils->setObjectName("btnRecuperationProfils");
  FbtnRecuperationProfils->SetAutoSize(false);
  connect(FbtnRecuperationProfils, &QPushButton::clicked, this, [this] { btnRecuperationProfilsClick(); });
  FpnlBoutons = new TKVSkinPanel(this);
  FpnlBoutons->setObjectName("pnlBoutons");
  FbtnAnnuler = new TKVButton(FpnlBoutons);
  FbtnAnnuler->setObjectName("btnAnnuler");
  FbtnAnnuler->SetAutoSize(false);
  connect(FbtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  FbtnValider = new TKVButton(FpnlBoutons);
  FbtnValider->setObjectName("btnValider");
  FbtnValider->SetAutoSize(false);
  FbtnValider->setDefault(true);
  connect(FbtnValider, &QPushButton::clicked, this, [this] { btnValiderClick(); });
  FpopupChoixProfil = new TKVPopupMenu(FbtnRecuperationProfils);
  FpopupChoixProfil->setObjectName("popupChoixProfil");
  // Comes after the controls are created, because it sets their captions and positions.
  KVSkinFormCreate();
}

TFicheConfigurationSmtp::~TFicheConfigurationSmtp() = default;

// Meant to run once, from the constructor: each call creates a new frame.
void TFicheConfigurationSmtp::KVSkinFormCreate()
{
  FFrame = new TFrameParametresMessagerie(this, FInformationApplication.get(), FSessions.get(), FAttente.get(),
                                          FParametres, FAfficherAnciennesVersionsTLS);
  FFrame->setObjectName("FrameParametresMessagerie");
  SetCaption(LoadResString(FicheConfigurationSmtp_RS_Titre));
  FbtnRecuperationProfils->SetCaption(LoadResString(FicheConfigurationSmtp_RS_RecuperationProfils));
  FbtnAnnuler->SetCaption(LoadResString(FicheConfigurationSmtp_RS_Annuler));
  FbtnValider->SetCaption(LoadResString(FicheConfigurationSmtp_RS_Valider));

  FProfils.clear();
  if (FSource)
  {
    try
    {
      // The source runs inside the constructor, so the dialog cannot appear before it has answered
      // or failed.
      FProfils = FSource();
    }
    catch (const std::exception&)
    {
      // A server that cannot give its profiles offers none.
      FProfils.clear();
    }
    // Sorted before any menu is filled, because the menu items refer to profiles by their index
    // here. Profiles with the same name keep the source's order.
    std::stable_sort(FProfils.begin(), FProfils.end(), [](const TypeProfilMessagerie& A, const TypeProfilMessagerie& B) {
      return QString::fromStdString(A.Nom).localeAwareCompare(QString::fromStdString(B.Nom)) < 0;
    });
  }
  FpnlProfilsMessagerie->setVisible(!FProfils.empty());

  const std::int32_t largeur = FFrame->width();
  // With no profile the top panel takes no height and the frame starts at 0. For a 500 by 400
  // frame and unscaled sizes, the button panel lies at 440 and the client height is 484 with
  // profiles, 400 and 444 without.
  const std::int32_t hProfils = FProfils.empty() ? 0 : ScaleToDPI(40);
  const std::int32_t hBoutons = ScaleToDPI(44);
  FpnlProfilsMessagerie->setGeometry(0, 0, largeur, hProfils);
  FbtnRecuperationProfils->setGeometry(ScaleToDPI(8), ScaleToDPI(8), ScaleToDPI(300), ScaleToDPI(26));
  FFrame->move(0, hProfils);
  FpnlBoutons->setGeometry(0, hProfils + FFrame->height(), largeur, hBoutons);
  // Placed from the right edge: at a width of 500, unscaled, OK spans 392 to 492 and Cancel 284 to
  // 384, leaving gaps of 8.
  FbtnValider->setGeometry(largeur - ScaleToDPI(108), ScaleToDPI(9), ScaleToDPI(100), ScaleToDPI(26));
  FbtnAnnuler->setGeometry(largeur - ScaleToDPI(216), ScaleToDPI(9), ScaleToDPI(100), ScaleToDPI(26));
  SetClientWidth(largeur);
  SetClientHeight(hProfils + FFrame->height() + hBoutons);
}

TypeConfigSmtp TFicheConfigurationSmtp::GetConfigSmtp() { return FFrame->GetConfigSmtp(); }

void TFicheConfigurationSmtp::btnValiderClick()
{
  // When the frame refuses the input, no modal result is set and the dialog stays open for
  // correction.
  if (FFrame->ValiderSaisie()) SetModalResult(mrOk);
}

void TFicheConfigurationSmtp::RemplirChoixProfils()
{
  // The menu is refilled at each click, so the former items must go first or the profiles would
  // appear twice.
  FpopupChoixProfil->ClearItems();
  for (std::size_t i = 0; i < FProfils.size(); ++i)
  {
    auto* item = new TKVMenuItem(FpopupChoixProfil);
    item->SetCaption(FProfils[i].Nom);
    // Captures the index, not the profile; it stays right because FProfils changes only in
    // KVSkinFormCreate.
    item->SetOnClick([this, i](TKVMenuItem*) { ChoisirProfil(i); });
    FpopupChoixProfil->Add(item);
  }
}

void TFicheConfigurationSmtp::btnRecuperationProfilsClick()
{
  RemplirChoixProfils();
  // The button's bottom left corner in screen coordinates, so that the menu drops just below it.
  const QPoint point = FbtnRecuperationProfils->mapToGlobal(QPoint(0, FbtnRecuperationProfils->height()));
  FpopupChoixProfil->Popup(point.x(), point.y());
}

void TFicheConfigurationSmtp::ChoisirProfil(std::size_t AIndex)
{
  // An index past the end is ignored and the frame keeps its content.
  if (AIndex < FProfils.size()) FFrame->SetConfigSmtp(FProfils[AIndex].ConfigSmtp);
}

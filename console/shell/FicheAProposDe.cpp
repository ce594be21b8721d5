/*
 * Builds and lays out the "about" box: header picture, country flag, product name, contact details
 * and links. The constructor only creates the widgets; Initialiser must follow with the
 * application information, which may be null, and fills texts and pictures through Remplir.
 * RemplirContact measures the texts and widens FLargeurContenu, from which Disposer computes the
 * whole geometry just before display. The picture and icon names come from IAProposDe, implemented
 * by the derived form. Clicks on the links arrive through eventFilter, which finds the row number
 * stored on the label.
 */
#include "console/shell/FicheAProposDe.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>
#include <cctype>
#include <memory>

#include "console/forms/Fiche_MentionsLegales.h"
#include "console/framework/ChainesStd.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVPNGImage.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ProcessusExterne.h"

KV_CLASSE_IMPL(TFicheAProposDe)
KV_CLASSE_IMPL(TFicheAProposDeUlvane)

namespace
{
// Margins of the panel that holds the contact labels, inside the "about" panel.
constexpr std::int32_t MargeInformations = 3;
// These heights are in unscaled units and pass through ScaleToDPI where they are used.
constexpr std::int32_t HauteurPanneauFermer = 34;
// A minimum: Disposer makes the panel taller when the icon or the two lines need it.
constexpr std::int32_t HauteurCopyRight = 44;
constexpr const char* PROPRIETE_CLIC = "kv_clic_a_propos";

// Measures with the label's current font, so the font style must be set before the text is placed.
std::int32_t LargeurTexte(const QWidget* ALabel, const std::string& ATexte)
{
  return QFontMetrics(ALabel->font()).horizontalAdvance(QString::fromStdString(ATexte));
}

bool AUnCaractereVisible(const std::string& ATexte)
{
  // The cast keeps the bytes of accented UTF-8 letters above 32; as a signed char they would be
  // negative and count as blank.
  return std::any_of(ATexte.begin(), ATexte.end(), [](char C) { return static_cast<unsigned char>(C) > 32; });
}
}  // namespace

TFicheAProposDe::TFicheAProposDe(QObject* AOwner) : TKVSkinForm(AOwner, 1)
{
  SetName("FicheAProposDe");
  SetPosition(poMainFormCenter);
  SetKeyPreview(true);
  SetMaximiser(false);

  FImage1 = new QLabel(this);
  FImage1->setObjectName("Image1");
  FImage1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  FImageFlagPays = new QLabel(this);
  FImageFlagPays->setObjectName("ImageFlagPays");
  FImageFlagPays->setAlignment(Qt::AlignCenter);
  FImageFlagPays->hide();

  FPanelCopyRight = new QWidget(this);
  FPanelCopyRight->setObjectName("PanelCopyRight");
  FImageIconeProduit = new QLabel(FPanelCopyRight);
  FImageIconeProduit->setObjectName("ImageIconeProduit");
  FLabelNomApplication = NouveauLabel(FPanelCopyRight, "LabelNomApplication");
  FCopyright = NouveauLabel(FPanelCopyRight, "Copyright");

  FPanelPropos = new QWidget(this);
  FPanelPropos->setObjectName("PanelPropos");
  FPanelInformationsKovalin = new QWidget(FPanelPropos);
  FPanelInformationsKovalin->setObjectName("PanelInformationsKovalin");
  FPanelInfosKovalin = new QWidget(FPanelInformationsKovalin);
  FPanelInfosKovalin->setObjectName("PanelInfosKovalin");
  FCommentaires = NouveauLabel(FPanelInfosKovalin, "Commentaires");
  FSociete = NouveauLabel(FPanelInfosKovalin, "Societe");
  FLabelAdresse1 = NouveauLabel(FPanelInfosKovalin, "LabelAdresse1");
  FLabelAdresse2 = NouveauLabel(FPanelInfosKovalin, "LabelAdresse2");
  // The row order is shared with textes in RemplirContact and with the link numbers in
  // eventFilter; all three must change together.
  static const char* const noms[5][2] = {{"LabelTelephone", "LabelNoTelephone"},
                                         {"LabelFax", "LabelNoFax"},
                                         {"LabelMail", "LabelEMail"},
                                         {"LabelSiteWeb", "LabelWeb"},
                                         {"LabelSiteWebML", "LabelWebML"}};
  for (std::size_t i = 0; i < 5; ++i)
  {
    FLignes[i].Libelle = NouveauLabel(FPanelInfosKovalin, noms[i][0]);
    FLignes[i].Valeur = NouveauLabel(FPanelInfosKovalin, noms[i][1]);
  }
  for (TKVLabel* l : {FSociete, FLignes[0].Valeur, FLignes[1].Valeur})
  {
    l->Font().SetStyle(fsBold);
    l->AppliquerFont();
  }
  // The links: e-mail, web site, credits.
  for (std::size_t i = 2; i < 5; ++i)
  {
    TKVLabel* lien = FLignes[i].Valeur;
    lien->SetLblStyle(lHyperText);
    // The row number tells eventFilter which link was clicked: 2 for the e-mail, 3 for the web
    // site, 4 for the credits.
    lien->setProperty(PROPRIETE_CLIC, static_cast<int>(i));
    lien->installEventFilter(this);
  }

  FPanelFermer = new QWidget(this);
  FPanelFermer->setObjectName("PanelFermer");
  FBtnFermer = new TKVButton(FPanelFermer);
  FBtnFermer->SetName("BtnFermer");
  FBtnFermer->SetAutoSize(false);
  QObject::connect(FBtnFermer, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  TerminerCreation();
}

TFicheAProposDe::~TFicheAProposDe() { CommencerDestruction(); }

TKVLabel* TFicheAProposDe::NouveauLabel(QWidget* AParent, const char* ANom)
{
  auto* l = new TKVLabel(AParent);
  l->SetName(ANom);
  // The labels are sized by hand: RemplirContact and Disposer align them in columns from their
  // measured widths.
  l->SetAutoSizeLabel(false);
  return l;
}

// Called once the object is complete, since Remplir looks for IAProposDe on the derived form,
// which a cast made in the base constructor would not find. The content width restarts from its
// minimum, and the texts can only widen it.
void TFicheAProposDe::Initialiser(IInformationApplication* AInformation)
{
  FInformation = AInformation;
  FLargeurContenu = ScaleToDPI(LargeurContenuMin);
  Remplir();
}

// Fixes the sizes of the button, the pictures and the labels; Disposer afterwards mostly positions
// them.
void TFicheAProposDe::Remplir()
{
  SetCaption(LoadResString(FicheAProposDe_RS_Caption));
  FBtnFermer->SetCaption(LoadResString(ChainesStd_RS_Fermer));
  FBtnFermer->resize(ScaleToDPI(75), ScaleToDPI(25));
  ChargerImageBandeau();
  AfficherDrapeau();
  AfficherNomApplication();
  RemplirContact();
}

// A form without IAProposDe gets no header, and a loading error hides the picture instead of
// preventing the box from opening.
void TFicheAProposDe::ChargerImageBandeau()
{
  FLargeurImageBandeau = 0;
  auto* apropos = dynamic_cast<IAProposDe*>(this);
  if (!apropos) return;
  try
  {
    std::string nom;
    apropos->GetNomImageBandeau(nom, FInformation.get());
    const std::unique_ptr<TBitmap> image = ChargerJpegRessource(nom);
    // The displayed size comes from the 1x picture even when the dense one supplies the pixels, so
    // the layout does not depend on which was found.
    const std::int32_t largeur = ScaleToDPI(image->Width()), hauteur = ScaleToDPI(image->Height());
    // The screen's pixels, from the dense form where there is one.
    const double ratio = RatioEcran();
    QImage source = image->Image();
    if (ratio > 1.0)
    {
      // Has its own try, so that a missing dense picture does not reach the outer handler, which
      // would hide the header.
      try
      {
        source = ChargerJpegRessource(NomRessourceDense(nom))->Image();
      }
      catch (const EInvalidGraphic&)
      {
        // No dense form: the 1x picture is enlarged.
      }
    }
    // Scaled to real pixels, then marked with the ratio: a displayed width of 400 at ratio 2 makes
    // 800 pixels that still occupy 400 units.
    QImage echelle = source.scaled(static_cast<int>(largeur * ratio), static_cast<int>(hauteur * ratio),
                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    echelle.setDevicePixelRatio(ratio);
    FImage1->setPixmap(QPixmap::fromImage(echelle));
    // Only the height is settled here; Disposer stretches the label over the client width.
    FImage1->resize(FImage1->width(), hauteur);
    // Kept because the label is wider than the picture when the texts widen the box; Disposer
    // needs the picture's own width to place the flag.
    FLargeurImageBandeau = largeur;
    FImage1->show();
  }
  catch (const Exception&)
  {
    // The box opens without its header.
    FImage1->hide();
  }
}

void TFicheAProposDe::AfficherDrapeau()
{
  // Without application information the country counts as FRANCE, for which no flag is shown;
  // InfosContact falls back in the same way.
  const TypePaysDistribution pays = FInformation ? FInformation->PaysDistribution() : FRANCE;
  FImageFlagPays->setVisible(pays != FRANCE);
  if (pays == FRANCE) return;
  try
  {
    // A missing picture gives the loader's placeholder.
    const std::unique_ptr<TKVPngImage> drapeau = ChargerPngRessource("flag" + CodePaysDistribution(pays));
    FImageFlagPays->setPixmap(QPixmap::fromImage(drapeau->Image()));
    FImageFlagPays->resize(drapeau->Width(), drapeau->Height());
  }
  catch (const Exception&)
  {
    FImageFlagPays->hide();
  }
}

void TFicheAProposDe::AfficherNomApplication()
{
  auto* apropos = dynamic_cast<IAProposDe*>(this);
  if (!apropos) return;
  try
  {
    std::string nom;
    apropos->GetNomIconeProduit(nom, FInformation.get());
    const std::unique_ptr<TKVPngImage> icone = ChargerPngRessource(nom);
    FImageIconeProduit->setPixmap(QPixmap::fromImage(icone->Image()));
    FImageIconeProduit->resize(icone->Width(), icone->Height());
  }
  catch (const Exception&)
  {
    // Only the icon is given up; the name and the notice below are still filled in.
    FImageIconeProduit->hide();
  }
  FLabelNomApplication->Font().SetStyle(fsBold);
  FLabelNomApplication->AppliquerFont();
  const std::string nomVersion = FInformation ? FInformation->LibelleVersion(4, 18) : std::string();
  FLabelNomApplication->SetCaption(nomVersion);
  // Two units more than the measured text, as for the other labels, whose automatic sizing is off.
  FLabelNomApplication->resize(LargeurTexte(FLabelNomApplication, nomVersion) + 2,
                               FLabelNomApplication->sizeHint().height());
  FCopyright->setWordWrap(false);
  const std::string notice = "© " + LoadResString(FicheAProposDe_RS_Notice);
  FCopyright->SetCaption(notice);
  FCopyright->resize(LargeurTexte(FCopyright, notice) + 2, FCopyright->sizeHint().height());
}

TypeInfosKovalin TFicheAProposDe::InfosContact()
{
  return InfosKovalinDuPays(FInformation ? FInformation->PaysDistribution() : FRANCE);
}

std::string TFicheAProposDe::RaccourcirAdresseWeb(const std::string& AAdresse)
{
  static const std::string prefixe = "http://www.";
  std::string r;
  std::size_t i = 0;
  while (i < AAdresse.size())
  {
    // The remaining length is tested first, since std::equal reads as many characters as the
    // prefix holds.
    const bool trouve = AAdresse.size() - i >= prefixe.size() &&
                        std::equal(prefixe.begin(), prefixe.end(), AAdresse.begin() + static_cast<std::ptrdiff_t>(i),
                                   [](char A, char B) {
                                     // tolower is undefined for a negative char, hence the cast.
                                     return std::tolower(static_cast<unsigned char>(A)) ==
                                            std::tolower(static_cast<unsigned char>(B));
                                   });
    if (trouve)
    {
      r += "www.";
      i += prefixe.size();
    }
    else
      r += AAdresse[i++];
  }
  return r;
}

void TFicheAProposDe::RemplirContact()
{
  const std::int32_t g = ScaleToDPI(Ecart);
  // One line of the font, whatever the text (an empty caption included).
  const std::int32_t hauteurLabel = QFontMetrics(FCommentaires->font()).height();
  // Places a label at the left edge with the width of its text. The height is at least one line of
  // the common font, more if the label's own font is taller.
  auto placer = [hauteurLabel](TKVLabel* L, const std::string& ATexte, std::int32_t ATop) {
    L->SetCaption(ATexte);
    L->setGeometry(0, ATop, LargeurTexte(L, ATexte) + 2, std::max(hauteurLabel, QFontMetrics(L->font()).height()));
  };
  const std::int32_t hauteurLigne = hauteurLabel + ScaleToDPI(2);

  const std::string commentaires = LoadResString(FicheAProposDe_RS_Commentaires);
  placer(FCommentaires, commentaires, 0);
  // The comment line may be the widest text, so it takes part in the content width along with the
  // two columns.
  FLargeurContenu = std::max(FLargeurContenu, FCommentaires->width());

  const TypeInfosKovalin infos = InfosContact();
  // The full address is kept for the click, because the label shows only the shortened one.
  FAdresseWeb = infos.SiteWEB;
  placer(FSociete, infos.Nom, hauteurLigne);
  placer(FLabelAdresse1, infos.Adresse1, 2 * hauteurLigne);
  placer(FLabelAdresse2, infos.Adresse2, 3 * hauteurLigne);
  // Selects the support address by product; an index beyond the list gives an empty address
  // instead of reading past its end.
  const std::size_t produit = FInformation ? static_cast<std::size_t>(FInformation->Produit()) : 0;
  const std::string textes[5][2] = {
      {LoadResString(FicheAProposDe_RS_Telephone), infos.Telephone},
      {LoadResString(FicheAProposDe_RS_Fax), infos.Fax},
      {LoadResString(FicheAProposDe_RS_Mail), produit < infos.AdresseMailSAV.size() ? infos.AdresseMailSAV[produit] : ""},
      {LoadResString(FicheAProposDe_RS_SiteWeb), RaccourcirAdresseWeb(infos.SiteWEB)},
      {std::string(), LoadResString(FicheAProposDe_RS_Credits)}};
  // Four lines stand above the rows: the comment, the company and two address lines.
  std::int32_t top = 4 * hauteurLigne + g;
  for (std::size_t i = 0; i < 5; ++i)
  {
    placer(FLignes[i].Libelle, textes[i][0], top);
    placer(FLignes[i].Valeur, textes[i][1], top);
    top += hauteurLigne;
  }

  FLabelAdresse1->setVisible(AUnCaractereVisible(infos.Adresse1));
  FLabelAdresse2->setVisible(AUnCaractereVisible(infos.Adresse2));
  std::int32_t decalage = 0;
  // isHidden tells whether the label itself was hidden; isVisible would also be false here for
  // shown labels, as the form is not displayed yet.
  if (FLabelAdresse1->isHidden()) decalage = FLabelAdresse1->height();
  // With labels 16 high, an empty first address line moves the second up by 16. If the second is
  // empty too, the shift reaches 32, and the rows below move up by that total.
  FLabelAdresse2->move(FLabelAdresse2->x(), FLabelAdresse2->y() - decalage);
  if (FLabelAdresse2->isHidden()) decalage += FLabelAdresse2->height();

  std::int32_t c = 0, v = 0;
  for (const TLigne& l : FLignes)
  {
    // The widest caption and the widest value set the two columns.
    c = std::max(c, l.Libelle->width());
    v = std::max(v, l.Valeur->width());
  }
  std::int32_t bas = 0;
  for (const TLigne& l : FLignes)
  {
    // The captions all take the column's width, so the values line up at c + g whatever the length
    // of each caption.
    l.Libelle->setGeometry(0, l.Libelle->y() - decalage, c, l.Libelle->height());
    l.Valeur->move(c + g, l.Libelle->y());
    // In Qt, bottom() is the last row inside the rectangle, hence the + 1 here and wherever one
    // block is placed below another.
    bas = std::max(bas, l.Valeur->geometry().bottom() + 1);
  }
  const std::int32_t mi = ScaleToDPI(MargeInformations);
  FPanelInfosKovalin->setGeometry(0, 0, std::max(v + c + 2 * g, FCommentaires->width()), bas);
  // Room for both columns, the contact panel's margins (it sits at the left of its
  // parent) and the "about" panel's left position (the margin; it has no margins).
  FLargeurContenu = std::max(FLargeurContenu, v + c + 2 * g + 2 * mi + ScaleToDPI(Marge));
}

void TFicheAProposDe::AvantAffichage()
{
  TKVSkinForm::AvantAffichage();
  // Done this late because the layout needs the sizes that Remplir has fixed.
  Disposer();
}

// Stacks the blocks from top to bottom, each placed from the bottom of the one before, so the
// order of the steps matters. The form's height follows from the last block.
void TFicheAProposDe::Disposer()
{
  const std::int32_t m = ScaleToDPI(Marge);
  const std::int32_t g = ScaleToDPI(Ecart);
  const std::int32_t w = FLargeurContenu;
  const std::int32_t largeurClient = w + 2 * m;
  setFixedWidth(largeurClient);

  // A hidden header takes no height, and the panels below move up.
  FImage1->setGeometry(0, 0, largeurClient, FImage1->isHidden() ? 0 : FImage1->height());
  // The flag sits on the picture's top right corner; the picture is centred in its control.
  std::int32_t droite = FImage1->x() + FImage1->width();
  // Half of the unused width lies to the right of the centred picture: for a client width of 420
  // and a picture of 399, (21 + 1) / 2 = 11, and the flag is placed from 409.
  if (!FImage1->isHidden() && FLargeurImageBandeau < FImage1->width())
    droite -= (FImage1->width() - FLargeurImageBandeau + 1) / 2;
  FImageFlagPays->move(droite - FImageFlagPays->width() - 2, FImage1->y() + 2);
  FImageFlagPays->raise();

  const std::int32_t basImage = FImage1->isHidden() ? 0 : FImage1->geometry().bottom() + 1;
  FPanelCopyRight->setGeometry(m - 3, basImage, w, ScaleToDPI(HauteurCopyRight));
  // Must follow the placing of the panel, whose x it subtracts, and precede basContenu, which
  // reads the positions it sets.
  PanelCopyRightPostResize();
  // Tall enough for the icon and both lines whatever the fonts.
  const std::int32_t basContenu =
      std::max(FImageIconeProduit->isHidden() ? 0 : FImageIconeProduit->geometry().bottom() + 1,
               FCopyright->geometry().bottom() + 1);
  // Enlarged before the contact panel is placed, since that one starts from this panel's bottom.
  if (basContenu + ScaleToDPI(2) > FPanelCopyRight->height())
    FPanelCopyRight->resize(FPanelCopyRight->width(), basContenu + ScaleToDPI(2));

  const std::int32_t mi = ScaleToDPI(MargeInformations);
  // The contact panel lies within its margins in the "about" panel.
  FPanelInformationsKovalin->setGeometry(mi, mi, std::max(0, w - 2 * mi), FPanelInfosKovalin->height());
  FPanelPropos->setGeometry(m, FPanelCopyRight->geometry().bottom() + 1 + g, w,
                            FPanelInformationsKovalin->height() + 2 * mi);

  FPanelFermer->setGeometry(0, FPanelPropos->geometry().bottom() + 1 + g, largeurClient,
                            ScaleToDPI(HauteurPanneauFermer));
  // The button's panel spans the whole client width from x = 0, so form coordinates hold inside
  // it; the button ends at the right margin.
  FBtnFermer->move(largeurClient - m - FBtnFermer->width(), (FPanelFermer->height() - FBtnFermer->height()) / 2);
  setFixedHeight(FPanelFermer->geometry().bottom() + 1 + g);
  SetResizeable(false);
}

void TFicheAProposDe::DoShow()
{
  TKVSkinForm::DoShow();
  FBtnFermer->setFocus();
}

// Centres the name and the notice on the form rather than on their panel, so the panel's x is
// taken off: client width 420, label 200 and panel at 9 give (420 - 200) / 2 - 9 = 101. The icon
// is then placed to the left of the name, which does not shift for it.
void TFicheAProposDe::PanelCopyRightPostResize()
{
  const std::int32_t largeurClient = FLargeurContenu + 2 * ScaleToDPI(Marge);
  const std::int32_t g = ScaleToDPI(Ecart);
  const std::int32_t haut = ScaleToDPI(4);
  FLabelNomApplication->move((largeurClient - FLabelNomApplication->width()) / 2 - FPanelCopyRight->x(), haut);
  FImageIconeProduit->move(FLabelNomApplication->x() - FImageIconeProduit->width() - g, haut);
  FCopyright->move((largeurClient - FCopyright->width()) / 2 - FPanelCopyRight->x(),
                   FLabelNomApplication->geometry().bottom() + 1 + ScaleToDPI(2));
}

// Acts when the left button is released on a label that carries the row number, and consumes the
// event. Everything else goes on to the base class.
bool TFicheAProposDe::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton)
  {
    const QVariant clic = AObjet->property(PROPRIETE_CLIC);
    auto* label = dynamic_cast<TKVLabel*>(AObjet);
    if (clic.isValid() && label)
    {
      switch (clic.toInt())
      {
        case 2: LabelMailClick(label); break;
        case 3: LabelWebClick(label); break;
        case 4: LabelWebMLClick(label); break;
        default: break;
      }
      return true;
    }
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

void TFicheAProposDe::KeyDown(int& AKey, Qt::KeyboardModifiers AShift)
{
  if (AKey == Qt::Key_Escape)
  {
    // Zeroing the key, passed by reference, marks it as used; the base class does not see it.
    AKey = 0;
    SetModalResult(mrCancel);
    return;
  }
  TKVSkinForm::KeyDown(AKey, AShift);
}

void TFicheAProposDe::LabelWebClick(TKVLabel*)
{
  OuvrirUrl(FAdresseWeb);
}

void TFicheAProposDe::LabelMailClick(TKVLabel* ASender)
{
  // Takes the address from the caption, which RemplirContact fills unshortened, unlike that of the
  // web site.
  OuvrirUrl("mailto:" + ASender->Caption());
}

void TFicheAProposDe::LabelWebMLClick(TKVLabel*)
{
  // Without application information the other products' choice, 3, applies, with an empty version
  // text.
  const bool orb = FInformation && FInformation->Produit() == PKV_ORB;
  AfficherMentionsLegales(orb ? 1 : 3, FInformation ? FInformation->LibelleVersion(1, 0) : std::string());
}

// Called by ChargerImageBandeau through IAProposDe; the name is the same whatever the application
// information says.
void TFicheAProposDeUlvane::GetNomImageBandeau(std::string& ANom, IInformationApplication*)
{
  ANom = "BandeauAProposDe";
}

// Names the icon shown beside the product name, also without regard to the application
// information.
void TFicheAProposDeUlvane::GetNomIconeProduit(std::string& ANom, IInformationApplication*)
{
  ANom = "IconeConsoral";
}

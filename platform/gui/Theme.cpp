#include "platform/gui/Theme.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOption>
#include <QStyleFactory>

#include <memory>

namespace
{
std::string& Actif()
{
  static std::string a;
  return a;
}

// The application's font before the theme's, put back by Reinitialiser.
std::unique_ptr<QFont>& PoliceSystemeSauvee()
{
  static std::unique_ptr<QFont> p;
  return p;
}

// Every role in every group, so that nothing falls back to Qt's built-in light colours
// (links #0000FF on black, bevels of another palette). Active and inactive are alike;
// the disabled group dims texts towards the background.
QPalette Palette(bool ASombre)
{
  struct TRoles
  {
    QColor Fenetre, Texte, Base, BaseAlternee, Bouton, Bulle, TexteBulle, Lien, LienVisite, Desactive;
  };
  const TRoles r = ASombre ? TRoles{QColor(0, 0, 0),          QColor(255, 255, 255), QColor(0, 0, 0),
                                    QColor(0x4B, 0x4B, 0x4B), QColor(0x4B, 0x4B, 0x4B), QColor(0x4B, 0x4B, 0x4B),
                                    QColor(255, 255, 255),    QColor(0x6C, 0xB4, 0xFF), QColor(0xC5, 0x9B, 0xF5),
                                    QColor(0x80, 0x80, 0x80)}
                           : TRoles{QColor(0xF8, 0xF8, 0xF8), QColor(0, 0, 0),          QColor(255, 255, 255),
                                    QColor(0xF6, 0xF6, 0xF6), QColor(0xED, 0xED, 0xED), QColor(0xF6, 0xF6, 0xF6),
                                    QColor(0, 0, 0),          QColor(0x0B, 0x57, 0xD0), QColor(0x6A, 0x1B, 0x9A),
                                    QColor(0x6B, 0x6E, 0x77)};
  // The one selection colour of the library, in both modes: the identity green's dark shade,
  // on which its white text reads at 5.7:1 (its mid shade #339970 gave 3.4:1).
  const QColor selection(0x1E, 0x77, 0x51), texteSelection(255, 255, 255);
  const QColor& b = r.Bouton;
  QPalette p;
  for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
  {
    const bool inactif = g == QPalette::Disabled;
    const QColor& texte = inactif ? r.Desactive : r.Texte;
    p.setColor(g, QPalette::Window, r.Fenetre);
    p.setColor(g, QPalette::WindowText, texte);
    p.setColor(g, QPalette::Base, inactif ? r.Fenetre : r.Base);
    p.setColor(g, QPalette::AlternateBase, r.BaseAlternee);
    p.setColor(g, QPalette::Text, texte);
    p.setColor(g, QPalette::BrightText, ASombre ? QColor(0xFF, 0x80, 0x80) : QColor(0xB0, 0, 0));
    p.setColor(g, QPalette::Button, b);
    p.setColor(g, QPalette::ButtonText, texte);
    p.setColor(g, QPalette::Light, b.lighter(150));
    p.setColor(g, QPalette::Midlight, b.lighter(120));
    p.setColor(g, QPalette::Mid, b.darker(130));
    p.setColor(g, QPalette::Dark, b.darker(200));
    p.setColor(g, QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(g, QPalette::ToolTipBase, r.Bulle);
    p.setColor(g, QPalette::ToolTipText, r.TexteBulle);
    p.setColor(g, QPalette::Highlight, inactif ? r.Desactive : selection);
    p.setColor(g, QPalette::HighlightedText, texteSelection);
    p.setColor(g, QPalette::Link, inactif ? r.Desactive : r.Lien);
    p.setColor(g, QPalette::LinkVisited, inactif ? r.Desactive : r.LienVisite);
    p.setColor(g, QPalette::PlaceholderText, r.Desactive);
  }
  return p;
}

// The theme's style: Fusion, with two changes.
// - Its tool bar extension arrows are Qt's own pictures, read as the PNG files they are: asked
//   through the common style, each made Qt load every picture format plugin it has to ask
//   whether one of them reads PNG better (a tool bar builds its extension button at once).
// - In dark mode Fusion outlines its frames with the window colour darkened: on the black
//   window the frames of spin boxes, check boxes and radio buttons vanish, and so do a
//   slider's groove and ticks. For those controls only, it draws as if the window were a mid
//   grey (outlines #6B6E77).
class TStyleTheme final : public QProxyStyle
{
public:
  explicit TStyleTheme(bool ASombre) : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), FSombre(ASombre) {}

  QIcon standardIcon(StandardPixmap AImage, const QStyleOption* AOption, const QWidget* AWidget) const override
  {
    if (AImage == SP_ToolBarHorizontalExtensionButton || AImage == SP_ToolBarVerticalExtensionButton)
    {
      const bool droiteAGauche = AOption ? AOption->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
      const QString prefixe = AImage == SP_ToolBarVerticalExtensionButton ? QStringLiteral("toolbar-ext-v-")
                              : droiteAGauche                             ? QStringLiteral("toolbar-ext-h-rtl-")
                                                                          : QStringLiteral("toolbar-ext-h-");
      const QIcon icone = IconeDesImagesCommunes(prefixe);
      if (!icone.isNull()) return icone;
    }
    return QProxyStyle::standardIcon(AImage, AOption, AWidget);
  }

  void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APeintre,
                     const QWidget* AWidget) const override
  {
    if (FSombre && (AElement == PE_IndicatorCheckBox || AElement == PE_IndicatorRadioButton) &&
        Contour<QStyleOptionButton>(AOption, [&](const QStyleOption* O) { baseStyle()->drawPrimitive(AElement, O, APeintre, AWidget); }))
      return;
    QProxyStyle::drawPrimitive(AElement, AOption, APeintre, AWidget);
  }

  void drawComplexControl(ComplexControl AControle, const QStyleOptionComplex* AOption, QPainter* APeintre,
                          const QWidget* AWidget) const override
  {
    if (FSombre && AControle == CC_SpinBox &&
        Contour<QStyleOptionSpinBox>(AOption, [&](const QStyleOption* O) {
          baseStyle()->drawComplexControl(AControle, static_cast<const QStyleOptionComplex*>(O), APeintre, AWidget);
        }))
      return;
    // Fusion draws a slider's ticks in the selection green darkened: the dark shade the texts
    // need leaves them at 2.4:1 on black, so the slider keeps the mid shade (no text on it).
    if (FSombre && AControle == CC_Slider &&
        Contour<QStyleOptionSlider>(
            AOption,
            [&](const QStyleOption* O) {
              baseStyle()->drawComplexControl(AControle, static_cast<const QStyleOptionComplex*>(O), APeintre, AWidget);
            },
            QColor(0x33, 0x99, 0x70)))
      return;
    QProxyStyle::drawComplexControl(AControle, AOption, APeintre, AWidget);
  }

private:
  bool FSombre;

  // Every size of one of the common style's pictures (":/qt-project.org/styles/commonstyle/
  // images/<prefix><size>.png"), read without asking the format plugins; null when this Qt
  // has none of that name. The names are matched here, not by a name filter: the folder's
  // filter compiles a regular expression, which loads and runs PCRE's JIT before the first window.
  static QIcon IconeDesImagesCommunes(const QString& APrefixe)
  {
    QIcon icone;
    QDirIterator fichiers(QStringLiteral(":/qt-project.org/styles/commonstyle/images"));
    while (fichiers.hasNext())
    {
      const QString fichier = fichiers.next();
      const QString nom = fichier.mid(fichier.lastIndexOf(u'/') + 1);
      if (!nom.startsWith(APrefixe, Qt::CaseInsensitive) || !nom.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        continue;
      const QString taille = nom.mid(APrefixe.size()).chopped(4);
      bool nombre = false;
      taille.toInt(&nombre);
      if (!nombre) continue;  // "toolbar-ext-h-rtl-8.png" under "toolbar-ext-h-"
      QImageReader lecteur(fichier, "png");
      lecteur.setAutoDetectImageFormat(false);
      const QImage image = lecteur.read();
      if (!image.isNull()) icone.addPixmap(QPixmap::fromImage(image));
    }
    return icone;
  }

  template <class T, class F>
  static bool Contour(const QStyleOption* AOption, F ADessiner, const QColor& ASelection = QColor())
  {
    const auto* o = qstyleoption_cast<const T*>(AOption);
    if (!o) return false;
    T copie(*o);
    copie.palette.setColor(QPalette::Window, QColor(0x96, 0x9A, 0xA6));
    if (ASelection.isValid())
      for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        copie.palette.setColor(g, QPalette::Highlight, ASelection);
    ADessiner(&copie);
    return true;
  }
};

bool Appliquer(const QString& AChemin, const std::string& ANom, bool ASombre, std::string& AErreur)
{
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app)
  {
    AErreur = "Aucune application graphique";
    return false;
  }
  QFile f(AChemin);
  if (!f.open(QIODevice::ReadOnly))
  {
    AErreur = "Style illisible : " + ANom + " (" + f.errorString().toStdString() + ")";
    return false;
  }
  const QString feuille = QString::fromUtf8(f.readAll());
  QApplication::setStyle(new TStyleTheme(ASombre));
  QApplication::setPalette(Palette(ASombre));
  app->setStyleSheet(feuille);
  Actif() = ANom;
  return true;
}
}  // namespace

namespace Theme
{
bool ChargerDepuisRessource(const std::string& ANom, bool ASombre, std::string& AErreur)
{
  return Appliquer(QStringLiteral(":/styles/") + QString::fromStdString(ANom), ANom, ASombre, AErreur);
}

bool ChargerDepuisFichier(const std::string& AChemin, bool ASombre, std::string& AErreur)
{
  return Appliquer(QString::fromStdString(AChemin), AChemin, ASombre, AErreur);
}

std::string ThemeActif() { return Actif(); }

QPalette PaletteMode(bool ASombre) { return Palette(ASombre); }

void DefinirPolice(const QFont& APolice)
{
  if (!PoliceSystemeSauvee()) PoliceSystemeSauvee() = std::make_unique<QFont>(QApplication::font());
  QApplication::setFont(APolice);
}

void Reinitialiser()
{
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(QString());
  Actif().clear();
  if (PoliceSystemeSauvee())
  {
    QApplication::setFont(*PoliceSystemeSauvee());
    PoliceSystemeSauvee().reset();
  }
}
}  // namespace Theme

#include "platform/gui/Theme.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace
{
std::string& Actif()
{
  static std::string a;
  return a;
}

QPalette PaletteSombre()
{
  QPalette p;
  const QColor fond(0, 0, 0), surface(0x4B, 0x4B, 0x4B), texte(255, 255, 255), desactive(0x80, 0x80, 0x80);
  p.setColor(QPalette::Window, fond);
  p.setColor(QPalette::WindowText, texte);
  p.setColor(QPalette::Base, fond);
  p.setColor(QPalette::AlternateBase, surface);
  p.setColor(QPalette::Text, texte);
  p.setColor(QPalette::Button, surface);
  p.setColor(QPalette::ButtonText, texte);
  p.setColor(QPalette::ToolTipBase, surface);
  p.setColor(QPalette::ToolTipText, texte);
  p.setColor(QPalette::Highlight, QColor(0x33, 0x99, 0x70));
  p.setColor(QPalette::HighlightedText, texte);
  p.setColor(QPalette::PlaceholderText, desactive);
  p.setColor(QPalette::Disabled, QPalette::Text, desactive);
  p.setColor(QPalette::Disabled, QPalette::WindowText, desactive);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, desactive);
  return p;
}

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
  QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  if (fusion) QApplication::setStyle(fusion);
  QApplication::setPalette(ASombre ? PaletteSombre() : QApplication::style()->standardPalette());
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

void Reinitialiser()
{
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(QString());
  Actif().clear();
}
}  // namespace Theme

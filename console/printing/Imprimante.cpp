/*
 * Keeps the name of one selected print queue and checks it against the print service when it is
 * used, because a queue can vanish between two calls. Nom and Peripherique repair a lost selection
 * by taking the default printer, while Handle and Polices leave it alone and answer 0 or an empty
 * list. The QPrinter is built from that name on demand and belongs to this object.
 */
#include "console/printing/Imprimante.h"

#include <functional>

#include <QFontDatabase>
#include <QPrinter>
#include <QPrinterInfo>

namespace
{
bool QueueConnue(const std::string& ANom)
{
  return !ANom.empty() && !QPrinterInfo::printerInfo(QString::fromStdString(ANom)).isNull();
}
}  // namespace

TImprimante::TImprimante() = default;
TImprimante::~TImprimante() = default;

TImprimante& TImprimante::Courante()
{
  static TImprimante imprimante;
  return imprimante;
}

std::string TImprimante::Nom()
{
  if (!QueueConnue(FNom)) SelectionnerParDefaut();
  return FNom;
}

std::vector<std::string> TImprimante::Imprimantes() const
{
  std::vector<std::string> noms;
  for (const QString& nom : QPrinterInfo::availablePrinterNames()) noms.push_back(nom.toStdString());
  return noms;
}

bool TImprimante::SelectionnerParDefaut()
{
  const QPrinterInfo defaut = QPrinterInfo::defaultPrinter();
  if (defaut.isNull())
  {
    FNom.clear();
    return false;
  }
  FNom = defaut.printerName().toStdString();
  return true;
}

bool TImprimante::Selectionner(const std::string& ANom)
{
  if (!QueueConnue(ANom)) return false;
  FNom = ANom;
  return true;
}

THandleImprimante TImprimante::Handle() const
{
  if (!QueueConnue(FNom)) return 0;
  // Any value but 0 will do: callers only ask whether there is a device.
  const THandleImprimante h = std::hash<std::string>{}(FNom);
  return h == 0 ? 1 : h;
}

std::vector<std::string> TImprimante::Polices() const
{
  std::vector<std::string> polices;
  if (Handle() == 0) return polices;
  for (const QString& famille : QFontDatabase::families()) polices.push_back(famille.toStdString());
  return polices;
}

QPrinter* TImprimante::Peripherique()
{
  const std::string nom = Nom();
  if (nom.empty()) return nullptr;
  const QString nomQt = QString::fromStdString(nom);
  // A QPrinter carries the settings of one queue, so another name means a new object; pointers
  // handed out earlier then dangle and must not be kept.
  if (!FPeripherique || FPeripherique->printerName() != nomQt)
  {
    FPeripherique = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(nomQt), QPrinter::HighResolution);
    FPeripherique->setPrinterName(nomQt);
  }
  return FPeripherique.get();
}

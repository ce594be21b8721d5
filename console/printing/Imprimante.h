// The process's printer object: the printer print jobs go to, one of the queues the
// system's print service (CUPS, through Qt's print support) knows, the default one until
// another is chosen. It reads the service at each call, so that a queue added or removed
// while the console runs is seen. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPrinter;

// Non-zero while the selected printer is known to the print service.
using THandleImprimante = std::uintptr_t;

class TImprimante
{
public:
  // The printer object of the process.
  static TImprimante& Courante();

  // The name of the selected printer; the default printer is selected first when none
  // is (or the one selected has gone). Empty when the service knows no printer.
  std::string Nom();
  // The queue selected, known to the service or not (empty when none was).
  const std::string& NomSelectionne() const { return FNom; }
  // The names of the queues the service knows.
  std::vector<std::string> Imprimantes() const;
  // Selects the service's default printer; false, nothing selected, when there is none.
  bool SelectionnerParDefaut();
  // Selects a queue by name; false, selection unchanged, when the service does not know it.
  bool Selectionner(const std::string& ANom);
  // 0 when nothing is selected or the selected queue has gone.
  THandleImprimante Handle() const;
  // The font families the printer can print: the system's families while a printer is
  // selected, none otherwise.
  std::vector<std::string> Polices() const;

  // The device of the selected queue, which stands for its device mode: a high-resolution
  // QPrinter whose page layout, copies, collation, colour mode and resolution are the job's
  // settings. Made at the first ask and kept while the same queue stays selected (a new
  // selection starts from the queue's defaults); nullptr without a printer.
  QPrinter* Peripherique();

  // Printing switched off for the whole process: no printer handle is given then.
  bool ImpressionDesactivee() const { return FDesactivee; }
  void SetImpressionDesactivee(bool AValeur) { FDesactivee = AValeur; }

private:
  TImprimante();
  ~TImprimante();
  std::string FNom;
  std::unique_ptr<QPrinter> FPeripherique;
  bool FDesactivee = false;
};

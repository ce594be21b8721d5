// A program that opens the language choice as the console would, for the tests of copies
// installed in different folders: its languages come from the ".lng" file beside it and
// the choice stored for its own path.
//   (no argument):  writes "selection: <the preselected language>".
//   --valider N:    selects the language N (from 0), validates, writes each message shown
//                   as "message: <text>".
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>

#include "console/forms/Fiche_ChoixLangue.h"
#include "console/ui/controls/KVComCtrls.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/Traduction.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ResourceStrings.h"

namespace
{
class TMessagesEcrits : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesEcrits, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TMessagesEcrits() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t, std::uint16_t, void*,
                               bool, bool, std::uint8_t, std::uint8_t) override
  {
    std::printf("message: %s\n", AMessage.c_str());
    return 1;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 1;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
};
KV_CLASSE_IMPL(TMessagesEcrits)
}  // namespace

int main(int argc, char** argv)
{
  const std::string mode = argc > 1 ? argv[1] : "";
  QApplication application(argc, argv);
  ActiverTraduction();
  // Only the languages are wanted here: the texts stay the built-in ones.
  DefinirTraducteurRessources(nullptr);
  TRef<TPileGestionMessageSimple> pile = NouveauRef<TPileGestionMessageSimple>();
  TRef<TMessagesEcrits> messages = NouveauRef<TMessagesEcrits>();
  pile->Empiler(messages.get());
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile.get()));
  {
    std::unique_ptr<TFicheChoixLangue> fiche(TKVCustomForm::Creer<TFicheChoixLangue>(nullptr, 1));
    if (mode == "--valider" && argc > 2)
    {
      fiche->CBLangues()->setCurrentIndex(std::atoi(argv[2]));
      fiche->BtnValiderClick();
    }
    else
      std::printf("selection: %s\n", fiche->CBLangues()->currentText().toStdString().c_str());
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  TSingletonDictionnaireTraductions::Liberer();
  std::fflush(stdout);
  return 0;
}

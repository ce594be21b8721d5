// Input of one value of a given kind (integer, unsigned, 64-bit integer, real, text,
// set of at most 32 bytes or date) with a combo or check boxes when the values have labels,
// the modal value input built on it (Cancel, OK; Enter in the edits confirms), and the
// bridge from typed property values that the options editor uses (Booleans, nested sets and
// blobs answer false without asking). An invalid entry, or a set size outside 1-32, is
// refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/ui/panels/KVFrame.h"
#include "framework/core/Proprietes.h"

class QDateTimeEdit;
class TKVCheckBox;
class TKVComboBox;
class TKVEdit;
class TKVNumericEdit;
class TKVScrollBox;
class TKVSkinData;

// The kinds of value.
enum TypeGenreSaisieDiverse : std::uint8_t
{
  gsdEntier = 0,       // std::int32_t
  gsdCardinal = 1,     // std::uint32_t
  gsdInt64 = 2,        // std::int64_t
  gsdReel = 3,         // double
  gsdChaine = 4,       // std::string
  gsdEnsemble = 5,     // ATaille bytes of a set (at most 32)
  gsdDateHeure = 6,    // double, days since 1899-12-30
};

class TFrameDeSaisieDiverse : public TKVSkinFrame
{
  KV_CLASSE(TFrameDeSaisieDiverse, TKVSkinFrame)
  explicit TFrameDeSaisieDiverse(QWidget* AParent = nullptr, TKVSkinData* ASkinData = nullptr);
  ~TFrameDeSaisieDiverse() override;

  static constexpr std::int32_t HauteurMax = 800;
  static constexpr std::int32_t TailleEnsembleMax = 32;

  // AValeur points to a value of the kind (see TypeGenreSaisieDiverse). ADecalage: the
  // value of the first label (signed integers) or the number of the first set member.
  void Initialiser(std::uint8_t AGenre, const void* AValeur, const std::vector<std::string>& ALibelles,
                   std::int32_t ADecalage, std::int32_t ATaille);
  // False when the entry is not valid; AValeur is then left as it was.
  bool LireValeur(void* AValeur) const;

  TKVComboBox* ComboSaisie() const { return FCombo; }
  TKVEdit* EditChaine() const { return FEditChaine; }
  TKVNumericEdit* EditNumerique() const { return FEditNumerique; }
  QDateTimeEdit* EditDate() const { return FEditDate; }
  const std::vector<TKVCheckBox*>& Coches() const { return FCoches; }
  // The editor shown for the kind; nullptr for a set with check boxes.
  QWidget* Editeur() const { return FEditeur; }

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  void Disposer();
  std::int32_t HauteurNecessaire() const;
  bool AvecLibelles() const { return !FLibelles.empty(); }

  std::uint8_t FGenre = gsdEntier;
  std::vector<std::string> FLibelles;
  std::int32_t FDecalage = 0;
  std::int32_t FTaille = 0;
  QWidget* FEditeur = nullptr;
  TKVScrollBox* FScrollBox;
  TKVComboBox* FCombo;
  TKVEdit* FEditChaine;
  TKVNumericEdit* FEditNumerique;
  QDateTimeEdit* FEditDate;
  std::vector<TKVCheckBox*> FCoches;  // children of the scroll box's content
};

// Modal input of one value: true when the user confirmed a valid value, then in AValeur.
// With AControle, the dialog is centred over that control.
bool SaisirValeurDiverse(TKVSkinData* ASkin, void* AValeur, const std::string& ATitre, QWidget* AControle,
                         std::uint8_t AGenre, const std::vector<std::string>& ALibelles, std::int32_t ADecalage,
                         std::int32_t ATaille);
// The same for a typed property value; Booleans, nested sets and blobs answer false
// without asking. On success the value is replaced by one of the same kind.
bool SaisirValeurProp(TKVSkinData* ASkin, TProprietes::TypeValeurProp& AValeur, const std::string& ATitre,
                      QWidget* AControle, const std::vector<std::string>& ALibelles, std::int32_t ADecalage);

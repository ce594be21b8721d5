/*
 * Edits one value of a kind chosen at run time (integer, 64-bit integer, real, string, bit set or
 * date) inside a small modal dialog. The frame owns one editor of each sort and shows the one that
 * suits the kind, or builds a checkbox per label for a labelled set. Initialiser loads the untyped
 * value and sizes the frame, and LireValeur later converts the editor's content back using the
 * kind, offset and size that Initialiser stored, so it must run first. SaisirValeurDiverse wraps
 * the two around a modal dialog, and SaisirValeurProp adapts that to property values, writing the
 * result back only on success.
 */
#include "console/shell/FrameDeSaisieDiverse.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "console/framework/EncodageSetOf.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/html/KVRadioCheck.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TFrameDeSaisieDiverse)

namespace
{
// In unscaled pixels: each use passes it through ScaleToDPI.
constexpr std::int32_t Marge = 3;

// Dates are days since 1899-12-30, the fraction being the time of day.
const QDateTime& OrigineDesDates()
{
  static const QDateTime origine(QDate(1899, 12, 30), QTime(0, 0));
  return origine;
}
// One day is 86400000 ms, so 1.5 gives 1899-12-31 12:00. Rounding rather than truncating keeps a
// fraction that a double cannot hold exactly from losing a millisecond.
QDateTime VersQDateTime(double AValeur)
{
  return OrigineDesDates().addMSecs(static_cast<qint64>(std::llround(AValeur * 86400000.0)));
}
// Inverse of VersQDateTime: both must keep the same origin and the same milliseconds per day, or a
// date would change merely by being shown and read back.
double DepuisQDateTime(const QDateTime& AValeur)
{
  return static_cast<double>(OrigineDesDates().msecsTo(AValeur)) / 86400000.0;
}

// Bits are numbered from the lowest of the first byte: bit 10 is bit 2 of byte 1. A bit outside
// the set reads as absent, so a label whose shifted position is negative or past the end simply
// shows unchecked.
bool BitPresent(const std::uint8_t* AEnsemble, std::int32_t ATaille, std::int32_t ABit)
{
  return ABit >= 0 && ABit < ATaille * 8 && (AEnsemble[ABit / 8] >> (ABit % 8) & 1) != 0;
}
}  // namespace

TFrameDeSaisieDiverse::TFrameDeSaisieDiverse(QWidget* AParent, TKVSkinData* ASkinData)
    : TKVSkinFrame(AParent, ASkinData)
{
  SetName("FrameDeSaisieDiverse");
  FScrollBox = new TKVScrollBox(this);
  FScrollBox->SetName("ScrollBoxSaisie");
  FScrollBox->setFrameShape(QFrame::NoFrame);
  QWidget* contenu = FScrollBox->Contenu();
  // The editors are children of the scrolled content, not of the frame, so they move with the
  // scroll box and share the coordinates Disposer computes.
  FCombo = new TKVComboBox(contenu);
  FCombo->SetName("ComboSaisie");
  FEditChaine = new TKVEdit(contenu);
  FEditChaine->SetName("EditChaine");
  FEditNumerique = new TKVNumericEdit(contenu);
  FEditNumerique->SetName("EditNumerique");
  FEditNumerique->SetDecimal(14);
  FEditNumerique->SetSupportUpDownKeys(false);
  FEditDate = new QDateTimeEdit(contenu);
  FEditDate->setObjectName("EditDate");
  FEditDate->setCalendarPopup(true);
  // Qt's default minimum lies in 1752 and earlier dates would be clamped to it; this moves the
  // limit to the year 899.
  FEditDate->setMinimumDateTime(OrigineDesDates().addYears(-1000));
  for (QWidget* w : std::initializer_list<QWidget*>{FCombo, FEditChaine, FEditNumerique, FEditDate}) w->hide();
  // Only these two editors are filtered, which is what lets eventFilter turn Enter into a click on
  // OK.
  FEditChaine->installEventFilter(this);
  FEditNumerique->installEventFilter(this);
}

// Nothing to free by hand: the widgets go with their Qt parents.
TFrameDeSaisieDiverse::~TFrameDeSaisieDiverse() = default;

// AValeur must point to the type that AGenre implies: a std::string for gsdChaine, ATaille
// readable bytes for a set, a plain number otherwise. ATaille counts only for sets. The method may
// be called again, since it first undoes the previous setup. An unknown kind leaves no editor and
// a height of 0.
void TFrameDeSaisieDiverse::Initialiser(std::uint8_t AGenre, const void* AValeur,
                                        const std::vector<std::string>& ALibelles, std::int32_t ADecalage,
                                        std::int32_t ATaille)
{
  FGenre = AGenre;
  FLibelles = ALibelles;
  FDecalage = ADecalage;
  FTaille = ATaille;
  for (QWidget* w : std::initializer_list<QWidget*>{FCombo, FEditChaine, FEditNumerique, FEditDate}) w->hide();
  // Deleting a checkbox also detaches it from the content widget. The list must be emptied right
  // after, because Disposer and HauteurNecessaire dereference its pointers.
  for (TKVCheckBox* c : FCoches) delete c;
  FCoches.clear();
  // Stays null for a labelled set, which has checkboxes instead of a single editor; the code that
  // uses it tests for that.
  FEditeur = nullptr;

  const bool libelles = AvecLibelles();
  auto remplirCombo = [this](std::int32_t AEntree) {
    FCombo->clear();
    for (const auto& l : FLibelles) FCombo->addItem(QString::fromStdString(l));
    // A value with no matching label selects nothing instead of a wrong entry.
    FCombo->setCurrentIndex(AEntree >= 0 && AEntree < FCombo->count() ? AEntree : -1);
    FEditeur = FCombo;
  };
  switch (AGenre)
  {
    case gsdEntier:
    {
      std::int32_t v;
      std::memcpy(&v, AValeur, sizeof v);
      if (libelles)
        remplirCombo(v - ADecalage);
      else
      {
        FEditNumerique->SetValueType(vtInteger);
        FEditNumerique->SetValue(v);
        FEditeur = FEditNumerique;
      }
      break;
    }
    case gsdCardinal:
    {
      std::uint32_t v;
      std::memcpy(&v, AValeur, sizeof v);
      // Here the index is the value itself, with no offset, and LireValeur reads it the same way.
      // Values above INT32_MAX would turn negative in the cast, so they go straight to no
      // selection.
      if (libelles)
        remplirCombo(v <= static_cast<std::uint32_t>(INT32_MAX) ? static_cast<std::int32_t>(v) : -1);
      else
      {
        FEditNumerique->SetValueType(vtInteger);
        FEditNumerique->SetValue(v);
        FEditeur = FEditNumerique;
      }
      break;
    }
    case gsdInt64:
    {
      std::int64_t v;
      std::memcpy(&v, AValeur, sizeof v);
      // Edited as text because a double is exact only up to 2^53, while this type needs up to 19
      // digits.
      FEditChaine->setText(QString::number(v));
      FEditeur = FEditChaine;
      break;
    }
    case gsdReel:
    {
      double v;
      std::memcpy(&v, AValeur, sizeof v);
      FEditNumerique->SetValueType(vtFloat);
      FEditNumerique->SetValue(v);
      FEditeur = FEditNumerique;
      break;
    }
    case gsdChaine:
      FEditChaine->setText(QString::fromStdString(*static_cast<const std::string*>(AValeur)));
      FEditeur = FEditChaine;
      break;
    case gsdEnsemble:
    {
      // Never past the 32 bytes of a set, whatever size the caller gives.
      std::array<std::uint8_t, TailleEnsembleMax> octets{};
      const std::int32_t taille = std::clamp(ATaille, 0, TailleEnsembleMax);
      std::memcpy(octets.data(), AValeur, static_cast<std::size_t>(taille));
      if (libelles)
      {
        for (std::size_t i = 0; i < FLibelles.size(); ++i)
        {
          auto* c = new TKVCheckBox(FScrollBox->Contenu());
          c->SetName("Coche" + std::to_string(i));
          c->SetCaption(FLibelles[i]);
          // Label i stands for bit i + ADecalage: with an offset of 3, the second checkbox shows
          // bit 4.
          c->SetCheckedSansClic(BitPresent(octets.data(), taille, static_cast<std::int32_t>(i) + ADecalage));
          c->show();
          FCoches.push_back(c);
        }
      }
      else
      {
        TypeSetOfOctets ensemble;
        for (std::int32_t b = 0; b < taille * 8; ++b) ensemble[static_cast<std::size_t>(b)] = BitPresent(octets.data(), taille, b);
        std::string texte;
        // A set that cannot be encoded is shown as an empty field.
        if (!TEncodageSetOf::EncoderSetOfEnCHaine(texte, ensemble)) texte.clear();
        FEditChaine->setText(QString::fromStdString(texte));
        FEditeur = FEditChaine;
      }
      break;
    }
    case gsdDateHeure:
    {
      double v;
      std::memcpy(&v, AValeur, sizeof v);
      FEditDate->setDateTime(VersQDateTime(v));
      FEditeur = FEditDate;
      break;
    }
    default: break;
  }
  if (FEditeur) FEditeur->show();
  // Order matters: HauteurNecessaire reads the geometry that Disposer has just set. Content taller
  // than HauteurMax is reached by scrolling.
  Disposer();
  resize(width() > 0 ? width() : ScaleToDPI(300), std::min(HauteurNecessaire(), HauteurMax));
}

// Returns false when the input cannot be converted, and in that case leaves AValeur untouched,
// since each branch checks before it writes. AValeur must have the same type and size as the value
// given to Initialiser.
bool TFrameDeSaisieDiverse::LireValeur(void* AValeur) const
{
  const bool libelles = AvecLibelles();
  switch (FGenre)
  {
    case gsdEntier:
    {
      std::int32_t v;
      if (libelles)
      {
        v = FCombo->currentIndex() + FDecalage;
        if (v < 0) return false;
      }
      else
        v = static_cast<std::int32_t>(std::trunc(FEditNumerique->GetValue()));
      std::memcpy(AValeur, &v, sizeof v);
      return true;
    }
    case gsdCardinal:
    {
      std::uint32_t v;
      if (libelles)
      {
        if (FCombo->currentIndex() < 0) return false;
        v = static_cast<std::uint32_t>(FCombo->currentIndex());
      }
      else
        v = static_cast<std::uint32_t>(std::trunc(std::max(0.0, FEditNumerique->GetValue())));
      std::memcpy(AValeur, &v, sizeof v);
      return true;
    }
    case gsdInt64:
    {
      const std::string texte = FEditChaine->text().trimmed().toStdString();
      std::int64_t v = 0;
      const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), v);
      // The whole text must be one number: "12a" stops before the end and is refused, as is a
      // number too large for 64 bits. Surrounding spaces were trimmed because from_chars does not
      // skip them.
      if (texte.empty() || erreur != std::errc() || fin != texte.data() + texte.size()) return false;
      std::memcpy(AValeur, &v, sizeof v);
      return true;
    }
    case gsdReel:
    {
      const double v = FEditNumerique->GetValue();
      std::memcpy(AValeur, &v, sizeof v);
      return true;
    }
    case gsdChaine: *static_cast<std::string*>(AValeur) = FEditChaine->text().toStdString(); return true;
    case gsdEnsemble:
    {
      // A size past the 32 bytes of a set would read beyond it.
      if (FTaille < 1 || FTaille > TailleEnsembleMax) return false;
      // The set is rebuilt from zero, so with labels only bits that have a checkbox can be set in
      // the result.
      std::array<std::uint8_t, TailleEnsembleMax> octets{};
      if (libelles)
      {
        for (std::size_t i = 0; i < FCoches.size(); ++i)
        {
          const std::int32_t bit = static_cast<std::int32_t>(i) + FDecalage;
          // Bit 10 sets mask 4 in byte 1, the same numbering as BitPresent.
          if (FCoches[i]->EstCoche() && bit >= 0 && bit < TailleEnsembleMax * 8)
            octets[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
      }
      else
      {
        TypeSetOfOctets ensemble;
        if (!TEncodageSetOf::DecoderChaineEnSetOf(FEditChaine->text().toStdString(), ensemble)) return false;
        for (std::size_t b = 0; b < ensemble.size(); ++b)
          if (ensemble[b]) octets[b / 8] |= static_cast<std::uint8_t>(1u << (b % 8));
      }
      // Only the caller's size is written; bits typed beyond it are dropped.
      std::memcpy(AValeur, octets.data(), static_cast<std::size_t>(FTaille));
      return true;
    }
    case gsdDateHeure:
    {
      const double v = DepuisQDateTime(FEditDate->dateTime());
      std::memcpy(AValeur, &v, sizeof v);
      return true;
    }
    default: return false;
  }
}

// Stacks the current editor or the checkboxes in one column, a margin above and below each. With a
// 3-pixel margin and two 17-pixel rows, the rows start at 3 and 26 and the content is 46 high.
void TFrameDeSaisieDiverse::Disposer()
{
  FScrollBox->setGeometry(0, 0, width(), height());
  QWidget* contenu = FScrollBox->Contenu();
  const std::int32_t m = ScaleToDPI(Marge);
  // From the frame's width: the viewport follows the box's geometry only later.
  const QScrollBar* barre = FScrollBox->verticalScrollBar();
  const std::int32_t largeurVue = width() - (barre && barre->isVisible() ? barre->width() : 0);
  const std::int32_t largeur = std::max(0, largeurVue - 2 * m);
  std::int32_t y = 0;
  auto placer = [&](QWidget* W) {
    y += m;
    std::int32_t h = W->sizeHint().height();
    // Qt reports -1 for a widget without a size hint, which would give it no height.
    if (h <= 0) h = ScaleToDPI(17);
    W->setGeometry(m, y, largeur, h);
    y += h + m;
  };
  if (FEditeur) placer(FEditeur);
  for (TKVCheckBox* c : FCoches) placer(c);
  // The content's height is what the scroll box scrolls over, so it must cover the last row and
  // its margin.
  contenu->resize(largeurVue, y);
}

// Valid only after Disposer has placed the widgets; gives 0 when there is nothing to show.
std::int32_t TFrameDeSaisieDiverse::HauteurNecessaire() const
{
  // The last editor's bottom and its margin.
  const QWidget* dernier = FCoches.empty() ? FEditeur : FCoches.back();
  if (!dernier) return 0;
  // QRect::bottom() is top + height - 1, hence the added 1: a 17-pixel row at 26 has its bottom at
  // 42, which gives 46 with a 3-pixel margin.
  return dernier->geometry().bottom() + 1 + ScaleToDPI(Marge);
}

bool TFrameDeSaisieDiverse::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::KeyPress && (AObjet == FEditChaine || AObjet == FEditNumerique))
  {
    const int touche = static_cast<QKeyEvent*>(AEvenement)->key();
    if (touche == Qt::Key_Return || touche == Qt::Key_Enter)
      if (TKVCustomBoiteDeDialogue* boite = TKVCustomBoiteDeDialogue::BoiteDeDialogueDe(this))
        if (TKVButton* ok = boite->Bouton(KVBOK))
        {
          ok->click();
          // The key is consumed only if an OK button was found; otherwise it goes on to the editor
          // as usual.
          return true;
        }
  }
  return TKVSkinFrame::eventFilter(AObjet, AEvenement);
}

void TFrameDeSaisieDiverse::showEvent(QShowEvent* AEvenement)
{
  TKVSkinFrame::showEvent(AEvenement);
  if (FEditeur && FEditeur->isVisible() && FEditeur->focusPolicy() != Qt::NoFocus) FEditeur->setFocus();
}

void TFrameDeSaisieDiverse::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinFrame::resizeEvent(AEvenement);
  Disposer();
}

// Returns true only if the user confirmed and the input could be converted; otherwise AValeur
// keeps its value.
bool SaisirValeurDiverse(TKVSkinData* ASkin, void* AValeur, const std::string& ATitre, QWidget* AControle,
                         std::uint8_t AGenre, const std::vector<std::string>& ALibelles, std::int32_t ADecalage,
                         std::int32_t ATaille)
{
  // Declared first: the dialog hands its content back when it goes.
  auto cadre = std::make_unique<TFrameDeSaisieDiverse>(nullptr, ASkin);
  std::unique_ptr<TKVBoiteDeDialogueGenerale> boite(TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(
      Ecran::FormePrincipale(), TKVBDBoutons{KVBCancel, KVBOK}, ATitre, cadre.get()));
  const TAlign alignement = cadre->Align();
  // Alignment is suspended while Initialiser picks the frame's size, because that size then
  // determines the dialog's. It is restored once the dialog has been adjusted.
  cadre->SetAlign(alNone);
  cadre->Initialiser(AGenre, AValeur, ALibelles, ADecalage, ATaille);
  boite->SetTailleContenu(std::max(cadre->width(), ScaleToDPI(300)), cadre->height());
  boite->Ajuster(true);
  cadre->SetAlign(alignement);
  if (AControle)
  {
    const QPoint coin = AControle->mapToGlobal(QPoint(0, 0));
    // Centres the dialog on the control, which needs its final size, hence after Ajuster. A
    // 300-wide dialog over a 200-wide control at x = 100 lands at x = 50.
    boite->move(coin.x() + (AControle->width() - boite->width()) / 2,
                coin.y() + (AControle->height() - boite->height()) / 2);
  }
  const TModalResult resultat = boite->ShowModal();
  return resultat == mrOk && cadre->LireValeur(AValeur);
}

// Each case edits a local copy and replaces AValeur only on success. The -1 passed as size is
// ignored for kinds other than sets.
bool SaisirValeurProp(TKVSkinData* ASkin, TProprietes::TypeValeurProp& AValeur, const std::string& ATitre,
                      QWidget* AControle, const std::vector<std::string>& ALibelles, std::int32_t ADecalage)
{
  using P = TProprietes;
  switch (AValeur.TypeProp)
  {
    case P::tvInteger:
    {
      std::int32_t v = AValeur.VInteger;
      if (!SaisirValeurDiverse(ASkin, &v, ATitre, AControle, gsdEntier, ALibelles, ADecalage, -1)) return false;
      AValeur = P::TypeValeurProp(v);
      return true;
    }
    case P::tvCardinal:
    {
      std::uint32_t v = AValeur.VCardinal;
      if (!SaisirValeurDiverse(ASkin, &v, ATitre, AControle, gsdCardinal, ALibelles, ADecalage, -1)) return false;
      AValeur = P::TypeValeurProp(v);
      return true;
    }
    case P::tvInt64:
    {
      std::int64_t v = AValeur.VInt64;
      if (!SaisirValeurDiverse(ASkin, &v, ATitre, AControle, gsdInt64, ALibelles, ADecalage, -1)) return false;
      AValeur = P::TypeValeurProp(v);
      return true;
    }
    case P::tvDouble:
    {
      double v = AValeur.VDouble;
      if (!SaisirValeurDiverse(ASkin, &v, ATitre, AControle, gsdReel, ALibelles, ADecalage, -1)) return false;
      AValeur = P::TypeValeurProp(v);
      return true;
    }
    case P::tvString:
    {
      std::string v = AValeur.VString;
      if (!SaisirValeurDiverse(ASkin, &v, ATitre, AControle, gsdChaine, ALibelles, ADecalage, -1)) return false;
      AValeur = P::TypeValeurProp(std::move(v));
      return true;
    }
    case P::tvSet:
    {
      std::array<std::uint8_t, 32> v{};
      std::memcpy(v.data(), AValeur.VSet, v.size());
      if (!SaisirValeurDiverse(ASkin, v.data(), ATitre, AControle, gsdEnsemble, ALibelles, ADecalage, 32))
        return false;
      P::TypeValeurProp n;
      // The kind is set by hand here, together with the raw 32 bytes.
      n.TypeProp = P::tvSet;
      std::memcpy(n.VSet, v.data(), v.size());
      AValeur = std::move(n);
      return true;
    }
    case P::tvTDateTime:
    {
      double v = AValeur.VDouble;
      if (!SaisirValeurDiverse(ASkin, &v, ATitre, AControle, gsdDateHeure, ALibelles, ADecalage, -1)) return false;
      // A date is held in the same double field as a real, so it is rebuilt through DateHeure
      // rather than the constructor used for tvDouble.
      AValeur = P::TypeValeurProp::DateHeure(TDateTime(v));
      return true;
    }
    default: return false;  // Booleans, nested sets and blobs are not typed in
  }
}

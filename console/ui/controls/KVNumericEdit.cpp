/*
 * Edits a number, a duration in hours or a time of day, repairing the text while the user types.
 * FValeur holds the value: NaN when there is none, and for times the hours with the minutes as
 * hundredths, so 8.30 is half past eight. Typed text goes through FiltrerCaractere, then
 * Reformater, which corrects it and stores the value without forcing it into the bounds. Values
 * set by code, steps of the keys or wheel, and the loss of focus go through ApplyValue, which does
 * apply the bounds and writes the text. FMiseAJour is raised around the control's own writes so
 * that Reformater, called at each text change, leaves them alone.
 */
#include "console/ui/controls/KVNumericEdit.h"

#include <QKeyEvent>
#include <QLocale>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/MesureTexteDPI.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ParametresRegionaux.h"

KV_CLASSE_IMPL(TKVNumericEdit)
KV_CLASSE_IMPL(TKVSpinNumericEdit)

namespace
{
constexpr double BORNE_ABSOLUE = 999999999.0;
const double NaN = std::numeric_limits<double>::quiet_NaN();

QChar SeparateurDecimalLocal()
{
  const QString s = QString::fromStdString(ParametresRegionaux()->SeparateurDecimal);
  return s.isEmpty() ? QChar('.') : s.at(0);
}

// The passage through unsigned char keeps a separator above 127 from being widened as a negative
// number into another character.
QChar SeparateurHeureLocal() { return QChar(static_cast<char16_t>(static_cast<unsigned char>(ParametresRegionaux()->SeparateurHeure))); }

// The fraction compared on a grid of a millionth: 1.59 - 1 is 0.5900000000000001.
double Arrondi6(double AValeur) { return std::round(AValeur * 1e6) / 1e6; }
// The sign is kept: -1.25 gives -0.25. Callers that want minutes take the absolute value.
double Frac(double AValeur) { return AValeur - std::trunc(AValeur); }

std::string Format(const std::string& AModele, const std::string& A, const std::string& B)
{
  std::string r = AModele;
  const std::size_t p = r.find("%s");
  if (p != std::string::npos) r.replace(p, 2, A);
  const std::size_t q = r.find("%s");
  if (q != std::string::npos) r.replace(q, 2, B);
  return r;
}

bool EstChiffre(QChar C) { return C >= QChar('0') && C <= QChar('9'); }
}  // namespace

TKVNumericEdit::TKVNumericEdit(QWidget* AParent) : TKVCustomEdit(AParent)
{
  // The signal comes from setText as well as from typing, so a write not covered by FMiseAJour is
  // repaired and stored like a keystroke.
  connect(this, &QLineEdit::textChanged, this, [this] { Reformater(); });
  Recalculer();
}

TKVNumericEdit::~TKVNumericEdit() { CommencerDestruction(); }

// --- separators, parsing, formatting ---------------------------------------------------------

char16_t TKVNumericEdit::Separator() const
{
  // A custom separator wins over the one of the type. 0 means that there is none, the case of
  // integers, and callers test for it before searching the text.
  if (FCustomSeparator != 0) return FCustomSeparator;
  switch (FValueType)
  {
    case vtFloat: return SeparateurDecimalLocal().unicode();
    case vtHours:
    case vtTime: return SeparateurHeureLocal().unicode();
    default: return 0;
  }
}

bool TKVNumericEdit::EstSeparateur(QChar ACaractere) const
{
  // Comma, point and semicolon are accepted whatever the locale; Reformater turns the one it keeps
  // into Separator().
  if (ACaractere == QChar(',') || ACaractere == QChar('.') || ACaractere == QChar(';')) return true;
  if (Separator() != 0 && ACaractere == QChar(Separator())) return true;
  if (ACaractere == SeparateurDecimalLocal()) return true;
  return EstTemps() && ACaractere.toUpper() == SeparateurHeureLocal().toUpper();
}

bool TKVNumericEdit::TryParseValue(const QString& ATexte, double& AValeur) const
{
  QString t = ATexte.trimmed();
  const QChar decimal = SeparateurDecimalLocal();
  if (Separator() != 0)
  {
    const int p = t.indexOf(QChar(Separator()), 0, Qt::CaseInsensitive);
    // The control's separator becomes the local decimal one, so that times and numbers share the
    // loop below. With ':' for hours and ',' for decimals, "8:30" becomes "8,30", then "8.30" in
    // c, and gives 8.3.
    if (p >= 0) t[p] = decimal;
  }
  // As the locale reads numbers: an optional sign, digits, one decimal separator.
  if (t.isEmpty()) return false;
  int i = (t[0] == QChar('-') || t[0] == QChar('+')) ? 1 : 0;
  bool chiffre = false, virgule = false;
  QString c = t.left(i);
  for (; i < t.size(); ++i)
  {
    if (EstChiffre(t[i]))
      chiffre = true, c += t[i];
    else if (t[i] == decimal && !virgule)
      virgule = true, c += QChar('.');
    else
      return false;
  }
  if (!chiffre) return false;
  bool ok = false;
  const double v = QLocale::c().toDouble(c, &ok);
  // AValeur is written on success alone; after a failure the caller still has its own default.
  if (ok) AValeur = v;
  return ok;
}

double TKVNumericEdit::ParseValue(const QString& ATexte) const
{
  double v = 0;
  if (!TryParseValue(ATexte, v))
    throw EConvertError(Format("'%s' n'est pas une valeur en virgule flottante correcte", ATexte.toStdString(), ""));
  return v;
}

QString TKVNumericEdit::FormatValue(double AValeur) const
{
  if (std::isnan(AValeur)) return {};
  if (FValueType == vtTime)
  {
    const double v = std::trunc(AValeur);
    // Rounding matters: the fraction of 7.05 is 0.04999..., which times 100 would be cut to 4
    // minutes instead of 5.
    const int minutes = static_cast<int>(std::lround(std::fabs(Frac(AValeur)) * 100));
    char tampon[64];
    std::snprintf(tampon, sizeof tampon, "%.2d", static_cast<int>(v));
    QString r = QString::fromLatin1(tampon) + QChar(Separator());
    std::snprintf(tampon, sizeof tampon, "%.2d", minutes);
    return r + QString::fromLatin1(tampon);
  }
  // Integers are cut, not rounded: 2.9 is written 2. Without ShowDigits a whole value has neither
  // separator nor decimals.
  if (FValueType == vtInteger || (!FShowDigits && Frac(AValeur) == 0))
    return QString::number(static_cast<long long>(std::trunc(AValeur)));
  // Large enough for any finite double: at most 309 digits before the point, a sign, the point,
  // and the 15 decimals SetDecimal allows.
  char tampon[400];
  std::snprintf(tampon, sizeof tampon, "%.*f", static_cast<int>(FDecimal), AValeur);
  QString r = QString::fromLatin1(tampon);
  const int p = r.indexOf(QChar('.'));
  if (p >= 0 && Separator() != 0) r[p] = QChar(Separator());
  if (!FShowDigits)
    while (r.endsWith(QChar('0'))) r.chop(1);
  return r;
}

// --- value ------------------------------------------------------------------------------------

double TKVNumericEdit::GetValue() const
{
  // FValeur may lie outside the bounds while the user types, so they are applied on reading. An
  // empty edit reads as 0 for times and as the minimum otherwise.
  if (std::isnan(FValeur)) return EstTemps() ? 0 : FMinValue;
  if (HasNoBounds()) return FValeur;
  if (FValeur < FMinValue) return FMinValue;
  // A maximum of 0 is no bound on that side.
  if (FMaxValue != 0 && FValeur > FMaxValue) return FMaxValue;
  return FValeur;
}

std::int32_t TKVNumericEdit::Hours() const
{
  if (!EstTemps() || std::isnan(FValeur)) return 0;
  return static_cast<std::int32_t>(std::trunc(FValeur));
}

std::int32_t TKVNumericEdit::Minutes() const
{
  if (!EstTemps() || std::isnan(FValeur)) return 0;
  return static_cast<std::int32_t>(std::lround(std::fabs(Frac(FValeur)) * 100));
}

void TKVNumericEdit::SetValue(double AValeur) { ApplyValue(AValeur); }

void TKVNumericEdit::SetValueSilently(double AValeur)
{
  // The handler is set aside for the call and put back even when SetValue throws. Setting nullptr
  // explicitly avoids relying on what the move leaves behind. Input errors are still reported.
  TNotifyEvent garde = std::move(FOnChange);
  FOnChange = nullptr;
  try
  {
    SetValue(AValeur);
  }
  catch (...)
  {
    FOnChange = std::move(garde);
    throw;
  }
  FOnChange = std::move(garde);
}

void TKVNumericEdit::SetHours(std::int32_t AHeures)
{
  // The minutes are kept: 8.30 with 9 hours becomes 9.30. An empty edit counts as 0.
  if (EstTemps()) SetValue(AHeures + Frac(GetValue()));
}

void TKVNumericEdit::SetMinutes(std::int32_t AMinutes)
{
  if (!EstTemps()) return;
  // Two decimals are needed to write minutes and to check them against 59 in ApplyValue. Out of
  // range minutes are brought back: 75 gives 59.
  FDecimal = 2;
  SetValue(std::trunc(GetValue()) + std::clamp(AMinutes, 0, 59) / 100.0);
}

void TKVNumericEdit::ApplyValue(double AValeur)
{
  TInputErrors erreurs = 0;
  QString texte;
  double v = AValeur;
  // A missing value stays NaN in FValeur, although a time shows zeros; the other types show an
  // empty text.
  if (std::isnan(v))
  {
    const QString s{QChar(Separator())};
    if (FValueType == vtTime)
      texte = "00" + s + "00";
    else if (FValueType == vtHours)
      texte = FShowDigits ? "0" + s + "00" : "0" + s + "0";
  }
  else if (EstTemps())
  {
    const double p = std::pow(10.0, std::min<int>(FDecimal, 2));
    // Minutes stop at 59: 8.75 gives 75, so the value becomes 8.59 and an error is reported. The
    // rounding keeps 1.59 valid, whose fraction times 100 comes out slightly above 59.
    if (Arrondi6(std::fabs(Frac(v)) * p) > 59)
    {
      v = std::trunc(v) + (v < 0 ? -0.59 : 0.59);
      erreurs |= ieBadRange;
    }
    // Just the hours are brought back and the minutes survive: with a maximum of 23.59, 25.30
    // becomes 23.30.
    if (FMaxValue != 0 && std::trunc(v) >= FMaxValue) v = std::trunc(FMaxValue) + Frac(v);
  }
  else if (HasNoBounds())
    v = std::clamp(v, -BORNE_ABSOLUE, BORNE_ABSOLUE);
  else
  {
    if (FMinValue != 0 && v < FMinValue) v = FMinValue;
    if (FMaxValue != 0)
    {
      // A minimum of 0 is normally no bound, but beside a maximum it holds: with 0 and 10, -3
      // becomes 0.
      if (FMinValue == 0 && v < 0) v = 0;
      if (v > FMaxValue) v = FMaxValue;
    }
  }
  if (!std::isnan(v)) texte = FormatValue(v);
  // Stored before the text is written and the handlers are called, so that they read the new
  // value.
  FValeur = v;
  // The control's own text: not repaired again.
  const bool change = texte != text();
  if (change)
  {
    FMiseAJour = true;
    setText(texte);
    FMiseAJour = false;
  }
  if (std::isnan(v))
    AfficherInfo("");
  else if (erreurs)
    ReportInputErrors(erreurs);
  // OnChange follows the text, not the value: a change too small for the decimals shown does not
  // call it.
  if (change && FOnChange) FOnChange(this);
}

// --- setters ----------------------------------------------------------------------------------

void TKVNumericEdit::Recalculer()
{
  // A minimum of 0 counts no digit: the limit never depends on the order the bounds were set in.
  if (HasNoBounds())
    FIntDigits = 9;
  else
    FIntDigits = FMinValue == 0
                     ? 0
                     : static_cast<std::int32_t>(std::to_string(static_cast<long long>(std::trunc(std::fabs(FMinValue)))).size());
  // FIntDigits is the number of digits allowed before the separator, the larger of what the two
  // bounds need: -5 and 1200 give 4. Reformater takes 0 as no limit. The sign is not counted.
  if (!HasNoBounds())
  {
    if (FValueType == vtTime)
      FIntDigits = 2;
    else if (FMaxValue != 0)
      FIntDigits = std::max<std::int32_t>(
          FIntDigits, static_cast<std::int32_t>(std::to_string(static_cast<long long>(std::trunc(std::fabs(FMaxValue)))).size()));
  }
  AjusterLargeur();
}

void TKVNumericEdit::SetValueType(TypeValueType AType)
{
  FValueType = AType;
  if (AType == vtFloat)
    FCustomSeparator = 0;
  else if (EstTemps())
  {
    SetCustomSeparator(SeparateurHeureLocal().unicode());
    // SetShowDigits returns at once when nothing changes; lowering the flag first makes sure that
    // it rewrites the text with the new separator.
    FShowDigits = false;
    SetShowDigits(true);
    FDecimal = 2;
    // A time of day ends at 23.59; hours get 0, which means no maximum.
    FMaxValue = AType == vtTime ? 23.59 : 0;
  }
  ApplyValue(FValeur);
  Recalculer();
}

void TKVNumericEdit::SetMinValue(double AValeur)
{
  FMinValue = std::max(AValeur, -BORNE_ABSOLUE);
  // The present value is put through the new bound at once, so setting a bound can change the text
  // and call OnChange. An empty edit stays without a value.
  ApplyValue(FValeur);
  Recalculer();
}

void TKVNumericEdit::SetMaxValue(double AValeur)
{
  FMaxValue = std::min(AValeur, BORNE_ABSOLUE);
  ApplyValue(FValeur);
  Recalculer();
}

void TKVNumericEdit::SetDecimal(TypePrecision ADecimal)
{
  FDecimal = std::min<TypePrecision>(ADecimal, 15);
  ApplyValue(FValeur);
  Recalculer();
}

void TKVNumericEdit::SetCustomSeparator(char16_t ASeparateur)
{
  const QChar c(ASeparateur);
  // Digits would make the text ambiguous, and the other characters already stand for a separator
  // in any type. A refused character leaves the former separator in place.
  if (EstChiffre(c) || c == QChar(',') || c == QChar('.') || c == QChar(';') || c == SeparateurDecimalLocal()) return;
  FCustomSeparator = ASeparateur;
  // The text is rewritten without OnChange, since the value is the same; -1 leaves the caret where
  // setText puts it.
  RemplacerTexte(FormatValue(FValeur), -1, 0);
}

void TKVNumericEdit::SetShowDigits(bool AValeur)
{
  if (AValeur == FShowDigits) return;
  FShowDigits = AValeur;
  RemplacerTexte(FormatValue(FValeur), -1, 0);
}

void TKVNumericEdit::SetUnitText(const std::string& AUnite)
{
  FUnitText = AUnite;
  if (AUnite.empty())
    RemoveInfoZone();
  else
  {
    // The unit is a picture in the info zone, not part of the text, so text() still parses as a
    // bare number.
    TFont police;
    InitialiserPolice(&police, fsBold | fsItalic, Font().Size(), CouleurTexte(false));
    const TSize taille = TextExtentDPI(police, AUnite, CurrentPPI());
    auto image = std::make_unique<TBitmap>(std::max(1, taille.cx), std::max(1, taille.cy), devicePixelRatioF());
    TCanvas& c = image->Canvas();
    c.Brush().Color = CouleurFondEdition(false);
    c.Brush().Style = bsSolid;
    c.FillRect(Rect(0, 0, taille.cx, taille.cy));
    c.Font() = police;
    c.Font().SetPixelsPerInch(CurrentPPI());
    // The background is already filled; a clear brush lets the letters be drawn over it without a
    // box of their own.
    c.Brush().Style = bsClear;
    c.TextOut(0, 0, AUnite);
    SetInfoZoneGraphic(std::move(image));
    // The number stands right-aligned against its unit.
    if (!(alignment() & Qt::AlignRight)) setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  AjusterLargeur();
}

void TKVNumericEdit::SetAutoSize(bool AValeur)
{
  FAutoSize = AValeur;
  AjusterLargeur();
}

void TKVNumericEdit::AjusterLargeur()
{
  if (!FAutoSize) return;
  const QString s = Separator() ? QString(QChar(Separator())) : QString();
  QString modele;
  // The width is measured on a model of the longest text expected: four digits and two decimals
  // give 9999,99, with blanks around it and the unit if there is one. It must be computed again
  // when the digits, separator, unit or font change.
  switch (FValueType)
  {
    case vtInteger: modele = QString(FIntDigits, QChar('9')); break;
    case vtFloat: modele = QString(FIntDigits, QChar('9')) + s + QString(FDecimal, QChar('9')); break;
    case vtHours: modele = QString(FIntDigits, QChar('9')) + s + "59"; break;
    case vtTime: modele = "23" + s + "59"; break;
  }
  if (modele.isEmpty()) modele = "999";
  modele = FUnitText.empty() ? " " + modele + " " : " " + modele + "  " + QString::fromStdString(FUnitText) + " ";
  const std::int32_t largeur = TextExtentDPI(Font(), modele.toStdString(), CurrentPPI()).cx + 2 * LargeurBordure();
  resize(largeur, HauteurStandard());
}

void TKVNumericEdit::RemplacerTexte(const QString& ATexte, int ACurseur, int ASelection)
{
  if (ATexte == text()) return;
  // The flag must surround setText alone: the change signal is sent during that call, and without
  // the flag Reformater would run on a text that is already repaired.
  FMiseAJour = true;
  setText(ATexte);
  FMiseAJour = false;
  if (ACurseur >= 0)
  {
    if (ASelection > 0)
      setSelection(ACurseur, ASelection);
    else
      setCursorPosition(ACurseur);
  }
}

// --- errors -----------------------------------------------------------------------------------

std::string TKVNumericEdit::TexteErreurs(TInputErrors AErreurs) const
{
  std::string texte;
  const std::string sep = QString(QChar(Separator())).toStdString();
  if (AErreurs & ieBadChar)
  {
    if (FValueType == vtInteger)
      texte += LoadResString(AllowsNegative() ? KVComCtrls_RS_IntegerCharMinus : KVComCtrls_RS_IntegerChar);
    else
    {
      QString liste = AllowsNegative() ? ", ; . -" : ", ; . ";
      // The time separators are added to the list one by one, leaving out those already in it.
      if (EstTemps())
        for (const QChar c : {QChar(Separator()), SeparateurHeureLocal(), QChar(':')})
          if (!c.isNull() && !liste.contains(c)) liste += (liste.endsWith(' ') ? "" : " ") + QString(c);
      texte += Format(LoadResString(KVComCtrls_RS_NumbersAndChars), liste.toStdString(), "");
    }
    texte += "\n";
  }
  if (AErreurs & ieBadRange)
  {
    if (FValueType == vtTime)
    {
      char tampon[256];
      const std::string modele = Format(LoadResString(KVComCtrls_RS_HoursValue), sep, "");
      // The separator has taken the place of the model's %s, so the numbers left in it are filled
      // with the last hour and minute of the day.
      std::snprintf(tampon, sizeof tampon, modele.c_str(), 23, 59);
      texte += tampon;
    }
    else if (!HasNoBounds())
      texte += Format(LoadResString(KVComCtrls_RS_BadRangeValue), FormatValue(FMinValue).toStdString(),
                      FormatValue(FMaxValue).toStdString());
    texte += "\n";
  }
  if (AErreurs & ieDoublePrecision)
  {
    if (EstTemps())
      texte += LoadResString(KVComCtrls_RS_TimePrecision);
    else
    {
      char tampon[256];
      std::snprintf(tampon, sizeof tampon, LoadResString(KVComCtrls_RS_ValuePrecision).c_str(), static_cast<int>(FDecimal));
      texte += tampon;
    }
    texte += "\n";
  }
  return texte;
}

void TKVNumericEdit::ReportInputErrors(TInputErrors AErreurs)
{
  std::string texte = TexteErreurs(AErreurs);
  // No errors give an empty text, which closes an earlier tip; OnInputErrors is not called then.
  // The report is kept because keyPressEvent shows it again once the edit has handled the key.
  if (AErreurs != 0 && FOnInputErrors) FOnInputErrors(this, AErreurs, texte);
  FDernierRapport = QString::fromStdString(texte).trimmed().toStdString();
  FRapportPendantFrappe = true;
  AfficherInfo(FDernierRapport);
}

// --- steps ------------------------------------------------------------------------------------

double TKVNumericEdit::PasCourant() const
{
  const int p = Separator() ? text().indexOf(QChar(Separator())) : -1;
  // The caret chooses the size of the step: before the separator the whole increment, from the
  // separator on the same number of units of the last decimal. With an increment of 1 and two
  // decimals that is 0.01, one minute for a time.
  if (p >= 0 && cursorPosition() >= p)
  {
    const double e = std::pow(10.0, FDecimal);
    return std::round(FIncrement / e * e) / e;
  }
  return FIncrement;
}

bool TKVNumericEdit::Pas(bool AMonter, double APas)
{
  double v = 0;
  // A text that is no number takes no step, and the caller is told so.
  if (!TryParseValue(text(), v)) return false;
  double cible = v - APas;
  if (AMonter)
  {
    const double fraction = std::isnan(FValeur) ? 0 : Frac(FValeur);
    // Past the last minute or hundredth: the next whole value.
    const bool plein = APas < 1 && ((EstTemps() && Arrondi6(fraction + APas) > 0.59) ||
                                    (FValueType == vtFloat && Arrondi6(fraction + APas) > 0.99));
    // For a time, 8.59 plus 0.01 would be 8.60, so the target is 9. Going down needs no such case:
    // 9.00 minus 0.01 is 8.99, which ApplyValue brings to 8.59.
    cible = plein ? std::trunc(v) + 1 : v + APas;
  }
  AppliquerCible(cible);
  return true;
}

void TKVNumericEdit::AppliquerCible(double ACible)
{
  const double bas = HasNoBounds() ? -BORNE_ABSOLUE : FMinValue;
  const double haut = HasNoBounds() ? BORNE_ABSOLUE : FMaxValue;
  // With a minimum above the maximum the minimum wins.
  const double cible = std::max(std::min(ACible, haut), bas);
  const double avant = GetValue();
  // The handlers are called before the value changes, and only when the bounded target differs
  // from it: a step up at the maximum calls neither.
  if (cible > avant && FOnValueUp) FOnValueUp(this);
  if (cible < avant && FOnValueDown) FOnValueDown(this);
  const int curseur = cursorPosition();
  ApplyValue(cible);
  // Writing the text moves the caret to the end; it returns to its place because PasCourant reads
  // it to size the next step.
  setCursorPosition(std::min<int>(curseur, text().size()));
}

// --- keys and wheel -----------------------------------------------------------------------------

bool TKVNumericEdit::FiltrerCaractere(char16_t ACaractere)
{
  const QChar c(ACaractere);
  // True lets the edit insert or handle the character; false means that it was refused or already
  // dealt with here.
  if (ACaractere == 0 || ACaractere == 27 || ACaractere == 13 || ACaractere == 9 || EstChiffre(c)) return true;
  // The editing shortcuts insert nothing: select all, copy, cut, undo, redo (Ctrl+A, C, X, Z, Y).
  if (ACaractere == 1 || ACaractere == 3 || ACaractere == 24 || ACaractere == 25 || ACaractere == 26) return true;
  const QString t = text();
  const int curseur = cursorPosition();
  const int separateur = Separator() ? t.lastIndexOf(QChar(Separator())) : -1;
  const bool moins = t.contains(QChar('-'));
  if (ACaractere == 8)
  {
    if (t.isEmpty()) return true;
    QString copie = t;
    copie.remove(std::max(curseur, 1) - 1, 1);
    // When deleting would leave a separator at the end, it goes too: "8,5" becomes "8". Otherwise
    // Reformater would add a 0 after it, and the separator could never be erased from the end.
    if (copie.isEmpty() || !EstSeparateur(copie.back())) return true;
    copie.chop(1);
    setText(copie);
    setCursorPosition(copie.size());
    return false;
  }
  if (c == QChar('-'))
  {
    if (!AllowsNegative())
    {
      ReportInputErrors(ieBadRange);
      return false;
    }
    // The minus key switches the sign wherever the caret is: 5 becomes -5, then 5 again.
    if (!moins)
      setText("-" + t);
    else if (t.startsWith(QChar('-')))
      setText(t.mid(1));
    setCursorPosition(std::min<int>(curseur + 1, text().size()));
    return false;
  }
  if (EstSeparateur(c))
  {
    // A second separator is not inserted: the caret jumps behind the first, so the user can type
    // on. When there is none, Reformater completes the inserted one with a selected 0.
    if (FValueType == vtInteger)
      ReportInputErrors(ieBadChar);
    else if (separateur >= 0)
      setCursorPosition(separateur + 1);
    else
      insert(QString(QChar(Separator())));
    return false;
  }
  ReportInputErrors(ieBadChar);
  return false;
}

void TKVNumericEdit::keyPressEvent(QKeyEvent* AEvent)
{
  const int touche = AEvent->key();
  const Qt::KeyboardModifiers mod = AEvent->modifiers();
  const bool sansMaj = !(mod & Qt::ShiftModifier);
  if (!isReadOnly())
  {
    if (FSupportUpDownKeys && (touche == Qt::Key_PageUp || touche == Qt::Key_PageDown || touche == Qt::Key_Up || touche == Qt::Key_Down))
    {
      const double pas = PasCourant();
      double v = 0;
      if (TryParseValue(text(), v))
      {
        // The page keys take ten steps of the current size: 10 or 0.10 for an increment of 1 and
        // two decimals.
        if (touche == Qt::Key_PageUp || touche == Qt::Key_PageDown)
          Pas(touche == Qt::Key_PageUp, pas * 10);
        else
          Pas(touche == Qt::Key_Up, pas);
      }
      AEvent->accept();
      return;
    }
    if (EstTemps() && sansMaj && (touche == Qt::Key_End || touche == Qt::Key_Home))
    {
      // In a time, Home and End select the first or last character, so that the next digit
      // replaces it rather than lengthening the text.
      const int n = text().size();
      if (touche == Qt::Key_Home)
        setSelection(0, n > 0 ? 1 : 0);
      else
        setSelection(std::max(0, n - 1), n > 0 ? 1 : 0);
      AEvent->accept();
      return;
    }
    if (sansMaj && (touche == Qt::Key_Left || touche == Qt::Key_Right))
    {
      // The character at the caret stays selected while moving.
      if (selectedText().size() == 1) setCursorPosition(selectionStart());
      TKVCustomEdit::keyPressEvent(AEvent);
      // In "12:30" with the 1 selected, Right starts again from position 0, moves to 1 and selects
      // the 2. At the end of the text nothing is left to select.
      const int c = cursorPosition();
      if (c < text().size()) setSelection(c, 1);
      return;
    }
  }
  // The character the key gives, as the skinned edit reads it; Enter is a carriage return here
  // whatever text the platform gives it.
  const char16_t caractere =
      touche == Qt::Key_Return || touche == Qt::Key_Enter ? char16_t{13} : CaractereDeTouche(AEvent);
  if (caractere != 0 && !isReadOnly() && !FiltrerCaractere(caractere))
  {
    AEvent->accept();
    return;
  }
  // The skinned edit answers the key after inserting it, which closes the tip; the
  // repair's report, made meanwhile, is the last word.
  FRapportPendantFrappe = false;
  TKVCustomEdit::keyPressEvent(AEvent);
  if (FRapportPendantFrappe) AfficherInfo(FDernierRapport);
}

void TKVNumericEdit::wheelEvent(QWheelEvent* AEvent)
{
  double v = 0;
  const int delta = AEvent->angleDelta().y();
  if (isEnabled() && FSupportUpDownWheel && delta != 0 && TryParseValue(text(), v))
  {
    // One wheel event makes one step, whatever its angle; only the direction counts.
    Pas(delta > 0, PasCourant());
    AEvent->accept();
    return;
  }
  TKVCustomEdit::wheelEvent(AEvent);
}

void TKVNumericEdit::focusOutEvent(QFocusEvent* AEvent)
{
  // A popup such as the context menu takes the focus for a moment, and the text being typed must
  // not be rewritten for that.
  if (AEvent->reason() != Qt::PopupFocusReason)
  {
    if (std::isnan(FValeur))
    {
      if (EstTemps()) ApplyValue(NaN);
    }
    else
    {
      double v = 0;
      // Here the bounds finally apply to typed text: with a maximum of 50, 75 was reported while
      // typing and now becomes 50. A text that does not parse gives the minimum.
      ApplyValue(TryParseValue(text(), v) ? v : FMinValue);
    }
  }
  TKVCustomEdit::focusOutEvent(AEvent);
}

void TKVNumericEdit::changeEvent(QEvent* AEvent)
{
  TKVCustomEdit::changeEvent(AEvent);
  if (AEvent->type() == QEvent::FontChange) Recalculer();
}

// --- repair while typing ----------------------------------------------------------------------

void TKVNumericEdit::Reformater()
{
  if (FMiseAJour) return;
  QString t = text();
  int c = cursorPosition();
  int selection = 0;
  TInputErrors erreurs = 0;
  if (t.isEmpty())
  {
    ApplyValue(NaN);
    if (!text().isEmpty()) setCursorPosition(0);
    // ApplyValue has already called OnChange if it wrote a time's zeros. For the other types the
    // text was empty before and after, so the call is made here, once in either case.
    if (FOnChange && text().isEmpty()) FOnChange(this);
    return;
  }
  // Leading zeros.
  if (FValueType != vtTime)
  {
    int n = 0;
    while (n < t.size() && t[n] == QChar('0')) ++n;
    if (n > 0)
    {
      // "007" becomes "7" and a lone zero stays. "0,5" loses its zero here and gets it back below,
      // where the separator is found in first place. A time of day is left out because its hours
      // are padded.
      t.remove(0, n);
      if (t.isEmpty())
        t = "0", c = 1;
      else
        c = std::max(0, c - n);
    }
  }
  // Minus signs out of place.
  for (int i = t.size() - 1; i >= 0; --i)
    if (t[i] == QChar('-') && (i > 0 || !AllowsNegative() || t.size() == 1))
    {
      // Going from the end to the start, a removal does not shift the characters still to be
      // visited; the caret moves back when it stood after the one removed.
      t.remove(i, 1);
      if (c > i) --c;
      erreurs |= ieBadRange;
    }
  const bool negatif = t.startsWith(QChar('-'));
  int p = -1;  // the separator's index
  if (FValueType == vtInteger)
  {
    for (int i = t.size() - 1; i >= 0; --i)
      if (!EstChiffre(t[i]) && t[i] != QChar('-'))
      {
        t.remove(i, 1);
        if (c > i) --c;
        erreurs |= ieBadChar;
      }
    if (FIntDigits > 0)
    {
      // The sign takes a place of its own: with three digits allowed, -1234 is cut to -123.
      const int limite = negatif ? FIntDigits + 1 : FIntDigits;
      if (t.size() > limite)
      {
        t.truncate(limite);
        erreurs |= ieBadRange;
      }
    }
  }
  else
  {
    for (int i = t.size() - 1; i >= 0; --i)
    {
      if (EstChiffre(t[i]) || (i == 0 && t[i] == QChar('-'))) continue;
      if (EstSeparateur(t[i]) && p < 0)
      {
        // The search runs from the right, so the last separator is kept and earlier ones are
        // dropped without an error: "1,2,3" becomes "12,3".
        t[i] = QChar(Separator());
        p = i;
        continue;
      }
      if (!EstSeparateur(t[i])) erreurs |= ieBadChar;
      t.remove(i, 1);
      if (p > i) --p;
      if (c > i) --c;
    }
    if (p == 0)
    {
      t.prepend(QChar('0'));
      p = 1;
      c = 2;
    }
    if (p >= 0 && p == t.size() - 1)
    {
      // A separator typed last gets a 0, which is selected so that the next digit takes its place.
      t += QChar('0');
      c = t.size() - 1;
      selection = 1;
    }
    else if (p >= 0)
    {
      const int apres = t.size() - p - 1;
      if (EstTemps() && apres >= 2)
      {
        if (apres > 2)
          t.truncate(p + 3);
        else
        {
          bool ok = false;
          const int minutes = t.mid(p + 1).toInt(&ok);
          // Minutes above 59 are reported but stay in the text; "8:75" becomes 8:59 when the focus
          // leaves.
          if (!ok || minutes > 59) erreurs |= ieDoublePrecision;
        }
      }
      else if (apres > FDecimal)
      {
        t.truncate(p + 1 + FDecimal);
        c = t.size();
        erreurs |= ieDoublePrecision;
      }
    }
    // The integer part's limit.
    if (FIntDigits > 0)
    {
      if (p >= 0 && negatif)
      {
        if (p > FIntDigits + 1)
        {
          t.remove(FIntDigits + 1, p - FIntDigits - 1);
          p = FIntDigits + 1;
          c = std::min(c, p);
          erreurs |= ieBadRange;
        }
      }
      else if (p >= 0)
      {
        if (p > FIntDigits)
        {
          // With two digits allowed, typing 3 after the 12 of "12,50" gives "123,50" and a caret
          // at 3. The 3 replaces the 5, giving "12,30" with the caret behind it.
          if (c == FIntDigits + 1)
          {
            // Typed past the limit: that digit goes after the separator, over the first decimal.
            const QChar chiffre = t[FIntDigits];
            QString decimales = t.mid(p + 1);
            if (!decimales.isEmpty()) decimales.remove(0, 1);
            t = t.left(FIntDigits) + QChar(Separator()) + chiffre + decimales;
            p = FIntDigits;
            c = FIntDigits + 2;
          }
          else
          {
            t.remove(FIntDigits, p - FIntDigits);
            p = FIntDigits;
            if (FValueType == vtFloat)
            {
              c = std::min(c, FIntDigits);
              erreurs |= ieBadRange;
            }
          }
        }
      }
      else if (negatif && t.size() > FIntDigits + 1)
      {
        t.truncate(FIntDigits + 1);
        erreurs |= ieBadRange;
      }
      else if (!negatif && t.size() > FIntDigits)
      {
        // The digit past the limit opens the decimals: with two digits allowed, "123" becomes
        // "12,3". A time can thus be typed without its separator.
        t = t.left(FIntDigits) + QChar(Separator()) + t.mid(FIntDigits, 1);
        c = t.size();
      }
    }
  }
  double v = 0;
  // Being out of bounds is reported, not corrected: with a minimum of 10, the 5 typed on the way
  // to 50 must be allowed to stand.
  if (!(erreurs & ieBadRange) && !HasNoBounds() && TryParseValue(t, v) && (v < FMinValue || v > FMaxValue)) erreurs |= ieBadRange;
  ReportInputErrors(erreurs);
  // The value is that of the repaired text, before any bound, and is stored before OnChange is
  // called.
  FValeur = TryParseValue(t, v) ? v : NaN;
  c = std::clamp(c, 0, static_cast<int>(t.size()));
  // An unchanged text is not written again, which leaves the user's caret and selection alone.
  if (t != text()) RemplacerTexte(t, c, selection);
  if (FOnChange) FOnChange(this);
}

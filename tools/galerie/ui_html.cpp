// The gallery's pages of console/ui/html (registered below, in the order the driver runs them).
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/html/KVCalendar.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVHint.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/I_PersonnalisationCalendrier.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// --- legendes: check boxes, radio buttons and group boxes with HTML captions, the hints ----

void PagesLegendesHtml()
{
  // Margin and row step in DPI-scaled pixels. Both lambdas below place row n at m + n * pas, so at
  // a scale of one row 5 starts at 10 + 5 * 24 = 130, inside the form's height of 170.
  const int m = ScaleToDPI(10), pas = ScaleToDPI(24);
  {
    TKVSkinForm forme;
    AppliquerAspectStandard(&forme);
    forme.resize(ScaleToDPI(340), ScaleToDPI(170));
    // Creates the box as a child of forme, so Qt destroys it with the form at the end of the
    // block. It returns the pointer to let a row add its own state afterwards.
    auto ajouter = [&](int ARang, const std::string& ALegende, bool AHtml) {
      auto* c = new TKVCheckBox(&forme);
      c->move(m, m + ARang * pas);
      c->SetHTMLCaption(AHtml);
      c->SetCaption(ALegende);
      return c;
    };
    ajouter(0, "Non cochée", false);
    ajouter(1, "&Mémoriser le mot de passe", false)->SetChecked(true);
    auto* grise = ajouter(2, "Partielle (grise)", false);
    // The third state is allowed before it is chosen on the next line.
    grise->SetAllowGrayed(true);
    grise->SetState(cbGrayed);
    auto* inactive = ajouter(3, "Inactive, cochée", false);
    inactive->SetChecked(true);
    inactive->setEnabled(false);
    ajouter(4, "Lire <b>les conditions</b> sur <a href=\"https://exemple.fr\">le site</a>", true)->SetChecked(true);
    auto* droite = ajouter(5, "Boîte à droite", false);
    droite->SetAlignment(taLeftJustify);
    Enregistrer("legendes", "cases_a_cocher", Capturer(forme));
  }
  {
    TKVSkinForm forme;
    AppliquerAspectStandard(&forme);
    forme.resize(ScaleToDPI(340), ScaleToDPI(150));
    // All these buttons share one parent, so only the group index separates them: rows 0 to 2 form
    // group 0, rows 3 and 4 form group 1. It is set here, before any caller checks a button.
    auto ajouter = [&](int ARang, const std::string& ALegende, bool AHtml, int AGroupe) {
      auto* r = new TKVRadioButton(&forme);
      r->move(m, m + ARang * pas);
      r->SetGroupeIndex(AGroupe);
      r->SetHTMLCaption(AHtml);
      r->SetCaption(ALegende);
      return r;
    };
    ajouter(0, "&Quotidien", false, 0);
    ajouter(1, "Hebdomadaire", false, 0)->SetChecked(true);
    ajouter(2, "<span style=\"color: #DC001E\">Jamais </span><i>(déconseillé)</i>", true, 0);
    auto* inactif = ajouter(3, "Autre groupe, inactif", false, 1);
    // Row 1 is already checked, but in group 0. Both stay checked in the picture because this
    // button belongs to group 1.
    inactif->SetChecked(true);
    inactif->setEnabled(false);
    ajouter(4, "Autre groupe", false, 1);
    Enregistrer("legendes", "boutons_radio", Capturer(forme));
  }
  {
    // A plain hint wrapped at its width and an HTML one (the title panel's).
    QWidget forme;
    TKVHintCommun bulle;
    const std::string textes[] = {
        "Les sauvegardes sont faites chaque nuit sur le serveur principal ; une copie est gardée trente jours "
        "avant d'être effacée.",
        MakeKovalinHtml("<div style=\"font-weight: bold\">Paramètres de sécurité du serveur principal</div>"
                        "<div>Modifiés le <i>12 mars</i> par <span style=\"color: #1452D2\">l'administrateur</span></div>",
                        0)};
    const char* noms[] = {"bulle_simple", "bulle_html"};
    for (int i = 0; i < 2; ++i)
    {
      // This is the only call that hands the text to the hint, so it must come before the capture
      // in each pass. The same hint serves both texts, which is why its geometry is set again from
      // the new rectangle each time.
      const TRect r = bulle.CalcHintRect(ScaleToDPI(1000), textes[i], &forme);
      bulle.setGeometry(0, 0, r.Width(), r.Height());
      Enregistrer("legendes", noms[i], Capturer(bulle));
    }
  }
  {
    TKVSkinForm forme;
    AppliquerAspectStandard(&forme);
    forme.resize(ScaleToDPI(390), ScaleToDPI(215));
    auto* groupe = new TKVGroupBox(&forme);
    groupe->SetCaption("Connexion");
    groupe->setGeometry(m, m, ScaleToDPI(180), ScaleToDPI(100));
    auto* c1 = new TKVCheckBox(groupe);
    c1->SetCaption("Chiffrer les échanges");
    c1->SetChecked(true);
    c1->SetAlign(alTop);
    auto* c2 = new TKVCheckBox(groupe);
    c2->SetCaption("Garder la session ouverte");
    // Moved down before it is aligned to the top, so that it is stacked after c1 and not level
    // with it. r2 below uses the same step.
    c2->move(0, ScaleToDPI(80));
    c2->SetAlign(alTop);
    // Called once both boxes have their captions and alignment. The height of 100 given above is a
    // starting value for the layout.
    groupe->AjusterHauteur();
    auto* titreCoche = new TKVCheckBoxGroupBox(&forme);
    titreCoche->setGeometry(ScaleToDPI(200), m, ScaleToDPI(180), ScaleToDPI(100));
    titreCoche->SetCaption("Mises à jour auto&matiques");
    titreCoche->SetCBCheckedSansClic(true);
    auto* r1 = new TKVRadioButton(titreCoche);
    r1->SetCaption("La nuit");
    r1->SetChecked(true);
    r1->SetAlign(alTop);
    auto* r2 = new TKVRadioButton(titreCoche);
    r2->SetCaption("Au démarrage");
    r2->move(0, ScaleToDPI(80));
    r2->SetAlign(alTop);
    titreCoche->AjusterHauteur();
    // No caption is ever set on this box: that is the case being shown.
    auto* sansTitre = new TKVGroupBox(&forme);
    sansTitre->setGeometry(m, ScaleToDPI(130), ScaleToDPI(180), ScaleToDPI(50));
    auto* c3 = new TKVCheckBox(sansTitre);
    c3->SetCaption("Sans légende ni ligne de titre");
    c3->SetAlign(alTop);
    auto* inactif = new TKVCheckBoxGroupBox(&forme);
    inactif->setGeometry(ScaleToDPI(200), ScaleToDPI(130), ScaleToDPI(180), ScaleToDPI(60));
    inactif->SetCaption("Groupe inactif");
    auto* c4 = new TKVCheckBox(inactif);
    c4->SetCaption("Option du groupe");
    c4->SetAlign(alTop);
    // In Qt, disabling a parent disables its children too, so c4 is drawn inactive without a call
    // of its own.
    inactif->setEnabled(false);
    Enregistrer("legendes", "boites_de_groupe", Capturer(forme));
  }
}

// The offscreen platform says what it cannot do (raise, grab the keyboard) at each menu: noise here.
// The developers' boxes: a failed assertion's break-point dialog, its confirmation, and the
// refusal to stop without a debugger.
// The month calendar and the date edit: bounds, forbidden weekdays and dates, marked days.
class TMarquesGalerie : public TObjetInterfacable, public virtual IPersonnalisationCalendrier
{
  // The object keeps no state: its dates are constants. Each calendar below receives a new
  // instance through a TRef, so the two pages share nothing.
  KV_CLASSE(TMarquesGalerie, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationCalendrier)
  TMarquesGalerie() : TObjetInterfacable(true) {}
  // Forbids one single day, 18 June 2024, and one period, 26 to 27 June. They fall on a Tuesday, a
  // Wednesday and a Thursday, so they stay distinct from the Sundays that the pages forbid by
  // weekday.
  void Initialiser(IGestionCalendrier* AGestion) override
  {
    AGestion->AjouterDateInterdite(Calendrier::EncoderDate(2024, 6, 18));
    AGestion->AjouterPeriodeInterdite(Calendrier::EncoderDate(2024, 6, 26), Calendrier::EncoderDate(2024, 6, 27));
  }
  // The two dates received are ignored: the same three entries are written whatever period is
  // asked for. They are only visible when the calendar shows June or July 2024.
  void RemplirDatesMarquees(TDateTime, TDateTime, TDatesMarquees& ADates, const TypeStyleDateMarquees& AStyleDefaut) override
  {
    ADates[Calendrier::EncoderDate(2024, 6, 7)] = AStyleDefaut;
    // Starts from a copy of the default style, so the fields not changed below keep following it.
    TypeStyleDateMarquees examen = AStyleDefaut;
    examen.FontStyles = fsBold;
    examen.FontCouleur = CouleurHex(0xDC001E);
    examen.CouleurBordure = CouleurHex(0xDC001E);
    examen.LargeurBordure = 2;
    ADates[Calendrier::EncoderDate(2024, 6, 21)] = examen;
    // This date lies in the second month of the first calendar's range, so marks are seen in both
    // months.
    ADates[Calendrier::EncoderDate(2024, 7, 2)] = examen;
  }
  // Leaves the three references untouched, so the caller's own values stand.
  void DonnerOptions(double&, bool&, bool&) override {}
};
KV_CLASSE_IMPL(TMarquesGalerie)

void PagesCalendrier()
{
  using Calendrier::EncoderDate;
  {
    QWidget forme;
    forme.setAutoFillBackground(true);
    // palette() gives read access only, so the palette is copied, its window colour replaced, and
    // the copy set back on the widget.
    QPalette p = forme.palette();
    const TColor fond = ColorToRGB(Fond());
    p.setColor(QPalette::Window, QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
    forme.setPalette(p);
    auto* cal = new TKVMonthCalendar(&forme);
    cal->SetTodayDefault(false);
    // The bounds, then a date between them. 12 June 2024 is a Wednesday and is not among the
    // forbidden dates, so it does not clash with the rules set below.
    cal->SetRange(EncoderDate(2024, 6, 5), EncoderDate(2024, 7, 20), EncoderDate(2024, 6, 12));
    cal->SetJoursInterdits(JoursDeSemaine({Sun}));
    cal->SetPersonnalisationCalendrier(TRef<IPersonnalisationCalendrier>(Nouveau<TMarquesGalerie>()));
    cal->move(ScaleToDPI(8), ScaleToDPI(8));
    // The form takes its size from the calendar, so this comes after the settings. The 16 is the
    // margin of 8 on both sides.
    forme.resize(cal->width() + ScaleToDPI(16), cal->height() + ScaleToDPI(16));
    forme.show();
    // Asks for a fresh drawing of the zone, then lets Qt handle the pending show and paint events
    // before the picture is taken.
    cal->Zone()->Invalidate();
    QApplication::processEvents();
    Enregistrer("calendrier", "calendrier_bornes_marques", forme.grab().toImage());
    // Every month between the bounds, each with its year, without the year selector.
    cal->SetModeAffichageMois(MAM_TousEntreMinEtMax);
    cal->SetRange(EncoderDate(2024, 11, 15), EncoderDate(2025, 2, 20), EncoderDate(2025, 1, 9));
    // The mode and the range have just changed, and the calendar's size may have changed with
    // them, so the form is fitted again.
    forme.resize(cal->width() + ScaleToDPI(16), cal->height() + ScaleToDPI(16));
    cal->Zone()->Invalidate();
    QApplication::processEvents();
    Enregistrer("calendrier", "calendrier_entre_bornes", forme.grab().toImage());
    forme.hide();
  }
  {
    // The date edit, then with its drop-down drawn under it in one picture.
    QWidget forme;
    forme.setGeometry(60, 60, ScaleToDPI(260), ScaleToDPI(60));
    forme.setAutoFillBackground(true);
    QPalette p = forme.palette();
    const TColor fond = ColorToRGB(Fond());
    p.setColor(QPalette::Window, QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
    forme.setPalette(p);
    auto* champ = new TKVEditDateCalendar(&forme);
    // Only the place and the width are imposed; the field keeps the height it already has.
    champ->setGeometry(ScaleToDPI(8), ScaleToDPI(8), ScaleToDPI(130), champ->height());
    champ->SetJoursInterdits(JoursDeSemaine({Sun}));
    champ->SetPersonnalisationCalendrier(TRef<IPersonnalisationCalendrier>(Nouveau<TMarquesGalerie>()));
    champ->SetDateMin(EncoderDate(2024, 6, 5));
    champ->SetDate(EncoderDate(2024, 6, 12));
    forme.show();
    forme.activateWindow();
    QApplication::processEvents();
    Enregistrer("calendrier", "champ_date", forme.grab().toImage());
    champ->DropDown();
    QApplication::processEvents();
    // Without a drop-down the second picture is simply not recorded, and the closing steps below
    // still run.
    if (TKVPopupMonthCalendar* popup = champ->Popup())
    {
      popup->Zone()->Invalidate();
      // The drop-down is a window of its own, so both positions are in screen coordinates. With
      // the form at (60, 60) and the drop-down at (68, 98), it is drawn at (8, 38).
      const QPoint place = popup->pos() - forme.pos();
      const QImage dessus = popup->grab().toImage();
      const QImage dessous = forme.grab().toImage();
      // Large enough for both windows, in physical pixels. A form 260 wide with a drop-down 300
      // wide placed at x = 8 needs 308 units, or 616 pixels at a ratio of 2.
      QImage image(QSize(std::max(forme.width(), place.x() + popup->width()), std::max(forme.height(), place.y() + popup->height())) *
                       dessous.devicePixelRatio(),
                   QImage::Format_ARGB32_Premultiplied);
      // With the ratio set, the painter works in widget units, so place can be used below without
      // scaling it.
      image.setDevicePixelRatio(dessous.devicePixelRatio());
      // Fills the corners that neither window covers, which would otherwise hold undefined pixels.
      image.fill(QColor(RougeDe(fond), VertDe(fond), BleuDe(fond)));
      QPainter peintre(&image);
      // The form goes first, so that the drop-down covers it where they overlap.
      peintre.drawImage(QPoint(0, 0), dessous);
      peintre.drawImage(place, dessus);
      // The painter must let go of the image before it is handed over.
      peintre.end();
      Enregistrer("calendrier", "champ_date_deroule", image);
    }
    champ->CancelDropDown();
    forme.hide();
  }
}
}  // namespace

// Only stores the functions; drawing happens when they are called. The first string of each entry
// is the one its page passes to Enregistrer as first argument, so keep the two in step.
void InscrirePagesUiHtml(TPagesGalerie& APages)
{
  APages.push_back({"legendes", "legendes_html", PagesLegendesHtml});
  APages.push_back({"calendrier", "calendrier", PagesCalendrier});
}
}  // namespace galerie

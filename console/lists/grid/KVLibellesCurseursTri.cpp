/*
 * Passes caption changes to the horizontal bar and chooses the column a sort key works on. A
 * TInfosLibelle writes to its label, then asks the bar that holds it for a new layout, or the list
 * for a colour refresh. A TCurseurTri must be bound by Init first; until then its column setters
 * do nothing. Setting a name resolves it to a number, SetNumeroColonne settles on a permitted
 * column, and the list's AppliquerTri carries out the change.
 */
#include "console/lists/grid/KVLibellesCurseursTri.h"

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/panel/KVCustomSkinListe.h"

KV_CLASSE_IMPL(TInfosLibelle)
KV_CLASSE_IMPL(TCurseurTri)

// ---------------------------------------------------------------------------------------
// TInfosLibelle

TInfosLibelle::TInfosLibelle(TKVCustomSkinListe* AListe, TKVLabel* ALabel) : FSkinListe(AListe), FLabel(ALabel) {}

namespace
{
// The bar that holds the label.
TKVAscenseurHListe* BarreDe(const TKVLabel* ALabel)
{
  // A label with no parent, or one placed in another kind of widget, gives null, and the callers
  // then leave the bar alone.
  return ALabel ? dynamic_cast<TKVAscenseurHListe*>(ALabel->parentWidget()) : nullptr;
}
}  // namespace

void TInfosLibelle::LayoutBarre()
{
  if (TKVAscenseurHListe* barre = BarreDe(FLabel)) barre->Disposer();
}

TAlignment TInfosLibelle::Alignment() const
{
  const Qt::Alignment a = FLabel->alignment();
  if (a & Qt::AlignRight) return taRightJustify;
  if (a & Qt::AlignHCenter) return taCenter;
  return taLeftJustify;
}

void TInfosLibelle::SetAlignment(TAlignment AValeur)
{
  const Qt::Alignment h = AValeur == taRightJustify ? Qt::AlignRight : AValeur == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  // Just the horizontal part is replaced; the label's vertical alignment bits are carried over.
  FLabel->setAlignment(h | (FLabel->alignment() & Qt::AlignVertical_Mask));
}

std::string TInfosLibelle::Caption() const { return FLabel->Caption(); }

void TInfosLibelle::SetCaption(const std::string& AValeur)
{
  FLabel->SetCaption(AValeur);
  LayoutBarre();
}

// isHidden tells the label's own state, whereas isVisible would also be false while a parent
// window is not shown.
bool TInfosLibelle::Visible() const { return !FLabel->isHidden(); }

void TInfosLibelle::SetVisible(bool AValeur)
{
  FLabel->setVisible(AValeur);
  if (TKVAscenseurHListe* barre = BarreDe(FLabel)) barre->MettreAJourVisibilite();
}

void TInfosLibelle::SetAutosize(bool AValeur)
{
  FAutosize = AValeur;
  LayoutBarre();
}

std::string TInfosLibelle::Hint() const { return FLabel->Hint(); }

void TInfosLibelle::SetHint(const std::string& AValeur)
{
  FLabel->SetHint(AValeur);
  FLabel->SetShowHint(true);
}

void TInfosLibelle::SetCustomColor(TColor AValeur)
{
  if (AValeur == FCustomColor) return;
  FCustomColor = AValeur;
  if (FSkinListe) FSkinListe->MettreAJourLibelles();
}

void TInfosLibelle::SetFontColor(TColor AValeur)
{
  if (AValeur == FCustomFontColor) return;
  FCustomFontColor = AValeur;
  if (FSkinListe) FSkinListe->MettreAJourLibelles();
}

// ---------------------------------------------------------------------------------------
// TCurseurTri

void TCurseurTri::Init(std::int32_t AIdxTri, TKVCustomSkinListe* AListe)
{
  FNumeroTri = AIdxTri;
  FKVSkinListe = AListe;
}

bool TCurseurTri::ColonneAcceptable(std::int32_t ACandidat, std::int32_t AAutre) const
{
  if (ACandidat == AAutre) return false;
  // The fixed right columns are searched by number, so such a column is accepted even when the
  // grid does not display it.
  for (std::int32_t i = 0; i < FKVSkinListe->ZonesFixes().NombreFixedRightCols(); ++i)
  {
    const TAbstractInfoColonne* c = FKVSkinListe->ZonesFixes().FixedRightCol(i).InfoColonne();
    if (c && c->Numero == ACandidat) return true;
  }
  return FKVSkinListe->Grille().EstAffichee(ACandidat);
}

void TCurseurTri::SetNumeroColonne(std::int32_t AValeur)
{
  if (!FKVSkinListe) return;
  TKovalinListe& g = FKVSkinListe->Grille();
  // 0 excludes nothing, since values of 0 or less are turned away below; it stays 0 when the list
  // has a single sort key.
  std::int32_t autre = 0;
  if (FKVSkinListe->NombreTris() == 2)
    if (TCurseurTri* c = FKVSkinListe->GetCurseurTri(FNumeroTri == 1 ? 2 : 1)) autre = c->NumeroColonne();
  const std::int32_t nombre = g.NombreColonnes();
  if (AValeur <= 0 || AValeur > nombre) return;
  std::int32_t resultat = 0;
  if (ColonneAcceptable(AValeur, autre))
    resultat = AValeur;
  else
  {
    // The nearest acceptable column on the left in the column order, else on the right;
    // the screen may refuse each candidate.
    auto essayer = [&](std::int32_t APosition) {
      // Positions count from 1 here while ColonneRang counts from 0, hence the shift.
      const TAbstractInfoColonne* c = g.ColonneRang(APosition - 1);
      if (!c || !ColonneAcceptable(c->Numero, autre)) return false;
      if (!FKVSkinListe->Tri().DemanderAutorisationTri(0, 0, c->Nom)) return false;
      resultat = c->Numero;
      return true;
    };
    const std::int32_t p = g.PositionRang(AValeur);
    if (p < 1) return;
    bool trouve = false;
    // The search starts at the refused column and goes outward on one side at a time. With 5
    // columns and p = 3 the order is 3, 2, 1, then 4, 5.
    for (std::int32_t pos = p; pos >= 1 && !trouve; --pos) trouve = essayer(pos);
    for (std::int32_t pos = p + 1; pos <= nombre && !trouve; ++pos) trouve = essayer(pos);
  }
  // AppliquerTri is skipped when the search found nothing or came back to the current column, so
  // neither case sorts again.
  if (resultat != 0 && resultat != FNumeroColonne) FKVSkinListe->AppliquerTri(*this, resultat, FSensTri);
}

std::string TCurseurTri::GetNomColonne() const
{
  if (!FKVSkinListe) return {};
  const TAbstractInfoColonne* c = FKVSkinListe->Grille().ColonneParNumero(FNumeroColonne);
  return c ? c->Nom : std::string();
}

void TCurseurTri::SetNomColonne(const std::string& ANom)
{
  if (!FKVSkinListe) return;
  SetNumeroColonne(FKVSkinListe->Grille().NumeroColonne(ANom));
}

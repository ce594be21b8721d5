/*
 * Parses a security descriptor text, lets the user change the rights of its accounts in a modal
 * dialog, and writes the text back. TypeSddl::Lire isolates the access list; Modele merges the
 * editable entries into one allowed and one denied mask per account and sets the others aside. The
 * dialog's slots change Modele, and the table is redrawn from it. On OK, Modele::Texte rebuilds
 * the list and TypeSddl::Texte joins it to the untouched parts. The caller's string is written
 * last, so Cancel or an exception leaves it as it was.
 */
#include "console/shell/EditeurSddl.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "framework/core/Format.h"

KV_CLASSE_IMPL(TEditeurSddl)

namespace
{
// Pairs a two-letter SDDL code with its mask; the same tables serve both reading and writing.
struct DroitNomme
{
  const char* Code;
  std::uint32_t Masque;
};
// The file rights first: SDDL writes one of them alone when the mask equals it.
constexpr DroitNomme DROITS_FICHIER[] = {{"FA", 0x001F01FF}, {"FR", 0x00120089}, {"FW", 0x00120116}, {"FX", 0x001200A0}};
// Each mask here is a single bit, and no bit appears twice, so a mask splits into these codes in
// one way only. The table order is the order in which the letters are written.
constexpr DroitNomme DROITS_SIMPLES[] = {
    {"GA", 0x10000000}, {"GX", 0x20000000}, {"GW", 0x40000000}, {"GR", 0x80000000}, {"SD", 0x00010000},
    {"RC", 0x00020000}, {"WD", 0x00040000}, {"WO", 0x00080000}, {"CC", 0x00000001}, {"DC", 0x00000002},
    {"LC", 0x00000004}, {"SW", 0x00000008}, {"RP", 0x00000010}, {"WP", 0x00000020}, {"DT", 0x00000040},
    {"LO", 0x00000080}, {"CR", 0x00000100}};

[[noreturn]] void LeverSddlIncorrect(const std::string& ATexte) { throw Exception(EditeurSddl_RS_Incorrect_S, {ATexte}); }

// Accepts "0x" with hexadecimal digits, or a run of two-letter codes whose masks are combined:
// "FRFX" gives 0x00120089 | 0x001200A0 = 0x001200A9. An empty text gives 0; a decimal number
// raises, since its digits match no code.
std::uint32_t LireMasque(const std::string& ATexte)
{
  if (ATexte.size() > 2 && (ATexte.compare(0, 2, "0x") == 0 || ATexte.compare(0, 2, "0X") == 0))
  {
    std::size_t fin = 0;
    unsigned long v = 0;
    try
    {
      v = std::stoul(ATexte.substr(2), &fin, 16);
    }
    catch (const std::exception&)
    {
      LeverSddlIncorrect(ATexte);
    }
    // stoul stops quietly at the first character that is not a digit, so the count read must cover
    // the whole text: "0x12G" reads 2 of 3 and raises. The upper bound matters where unsigned long
    // has 64 bits.
    if (fin != ATexte.size() - 2 || v > 0xFFFFFFFFul) LeverSddlIncorrect(ATexte);
    return static_cast<std::uint32_t>(v);
  }
  if (ATexte.size() % 2 != 0) LeverSddlIncorrect(ATexte);
  std::uint32_t m = 0;
  for (std::size_t i = 0; i < ATexte.size(); i += 2)
  {
    const std::string code = ATexte.substr(i, 2);
    bool trouve = false;
    // Generic because the two tables are arrays of different lengths, hence of different types.
    auto chercher = [&](const auto& ATable) {
      for (const DroitNomme& d : ATable)
        if (code == d.Code)
        {
          m |= d.Masque;
          trouve = true;
        }
    };
    chercher(DROITS_FICHIER);
    chercher(DROITS_SIMPLES);
    if (!trouve) LeverSddlIncorrect(ATexte);
  }
  return m;
}

// Splits ATexte at ";" into exactly AN fields, or raises.
std::vector<std::string> Champs(const std::string& ATexte, std::size_t AN)
{
  // Starting with one empty field makes n separators give n + 1 fields, so empty fields are kept
  // and an entry needs exactly five ";".
  std::vector<std::string> r(1);
  for (char c : ATexte)
    if (c == ';')
      r.emplace_back();
    else
      r.back() += c;
  if (r.size() != AN) LeverSddlIncorrect("(" + ATexte + ")");
  return r;
}
}  // namespace

std::string MasqueSddlEnTexte(std::uint32_t AMasque)
{
  // Tested before the single bits: 0x001F01FF must give "FA", and it holds 0x00100000, which has
  // no letters in DROITS_SIMPLES.
  for (const DroitNomme& d : DROITS_FICHIER)
    if (AMasque == d.Masque) return d.Code;
  std::string r;
  std::uint32_t reste = AMasque;
  for (const DroitNomme& d : DROITS_SIMPLES)
    if (reste & d.Masque)
    {
      r += d.Code;
      reste &= ~d.Masque;
    }
  // Letters are used only when they cover the whole mask: 0x00030000 gives "SDRC", while
  // 0x001200A9 leaves 0x00100000 over and gives "0x1200a9". A zero mask has no letters and gives
  // "0x0".
  if (reste == 0 && !r.empty()) return r;
  char t[16];
  std::snprintf(t, sizeof t, "0x%x", AMasque);
  return t;
}

// The account must be present because Modele groups entries by it. Flags and object fields must be
// empty because Modele::Texte writes them empty and would lose them.
bool TypeEntreeSddl::Editable() const
{
  return (Type == "A" || Type == "D") && Drapeaux.empty() && Objet.empty() && ObjetHerite.empty() && !Compte.empty();
}

// For "O:BAG:SYD:P(A;;FA;;;BA)S:", Avant is "O:BAG:SY", DrapeauxListe is "P", there is one entry,
// and Apres is "S:".
TypeSddl TypeSddl::Lire(const std::string& ATexte)
{
  TypeSddl s;
  // "D:" outside an entry starts the access list; the next part ("S:", "O:", "G:") ends it.
  std::size_t debut = std::string::npos;
  int profondeur = 0;
  for (std::size_t i = 0; i + 1 < ATexte.size(); ++i)
  {
    if (ATexte[i] == '(') ++profondeur;
    if (ATexte[i] == ')') --profondeur;
    if (profondeur == 0 && ATexte[i] == 'D' && ATexte[i + 1] == ':')
    {
      debut = i;
      break;
    }
  }
  // Without a list the whole text goes into Avant, so that Texte gives it back unchanged.
  if (debut == std::string::npos)
  {
    s.Avant = ATexte;
    return s;
  }
  s.AvecListe = true;
  s.Avant = ATexte.substr(0, debut);
  std::size_t i = debut + 2;
  // Needed when the list has no entry: in "D:PAIS:" the flags stop at "PAI" instead of swallowing
  // the audit part.
  auto debutPartie = [&](std::size_t j) {
    return j + 1 < ATexte.size() && ATexte[j + 1] == ':' && (ATexte[j] == 'S' || ATexte[j] == 'O' || ATexte[j] == 'G');
  };
  while (i < ATexte.size() && ATexte[i] != '(' && !debutPartie(i)) s.DrapeauxListe += ATexte[i++];
  while (i < ATexte.size() && ATexte[i] == '(')
  {
    const std::size_t fin = ATexte.find(')', i);
    if (fin == std::string::npos) LeverSddlIncorrect(ATexte.substr(i));
    const std::vector<std::string> c = Champs(ATexte.substr(i + 1, fin - i - 1), 6);
    TypeEntreeSddl e;
    e.Type = c[0];
    e.Drapeaux = c[1];
    // The mask's own spelling is kept beside its value, so an entry that is not edited is written
    // back letter for letter.
    e.TexteMasque = c[2];
    e.Masque = LireMasque(c[2]);
    e.Objet = c[3];
    e.ObjetHerite = c[4];
    e.Compte = c[5];
    s.Entrees.push_back(std::move(e));
    i = fin + 1;
  }
  s.Apres = ATexte.substr(i);
  return s;
}

// TexteMasque wins over Masque when both are set: code that changes Masque must also clear
// TexteMasque, or the old rights are written.
std::string TypeSddl::Texte() const
{
  if (!AvecListe) return Avant + Apres;
  std::string r = Avant + "D:" + DrapeauxListe;
  for (const TypeEntreeSddl& e : Entrees)
    r += "(" + e.Type + ";" + e.Drapeaux + ";" + (e.TexteMasque.empty() ? MasqueSddlEnTexte(e.Masque) : e.TexteMasque) +
         ";" + e.Objet + ";" + e.ObjetHerite + ";" + e.Compte + ")";
  return r + Apres;
}

// ---------------------------------------------------------------------------

namespace
{
std::function<void(QDialog*)>& ObservateurEditeurSddl()
{
  // One observer shared by all the editors, created on first use.
  static std::function<void(QDialog*)> s_observateur;
  return s_observateur;
}

// The dialog's state: the entries it cannot show, then per account the allowed and denied masks.
class Modele
{
public:
  // Several entries of one account are merged by type: allowed "FR" and allowed "FX" become the
  // single mask 0x001200A9. Entries that are not editable keep their relative order in FAutres.
  Modele(const TypeSddl& ASddl, const TypeDroitsEditablesSddl& ADroits) : FSddl(ASddl), FDroits(ADroits)
  {
    for (const TypeEntreeSddl& e : FSddl.Entrees)
    {
      if (!e.Editable())
      {
        FAutres.push_back(e);
        continue;
      }
      Compte& c = Trouver(e.Compte);
      (e.Type == "A" ? c.Autorise : c.Refuse) |= e.Masque;
    }
  }

  struct Compte
  {
    std::string Nom;
    std::uint32_t Autorise = 0, Refuse = 0;
  };
  // Compares the name exactly and adds the account without rights when it is absent. The reference
  // points into the vector, so it must not be kept across another addition or a removal.
  Compte& Trouver(const std::string& ANom)
  {
    for (Compte& c : FComptes)
      if (c.Nom == ANom) return c;
    FComptes.push_back({ANom, 0, 0});
    return FComptes.back();
  }
  std::vector<Compte>& Comptes() { return FComptes; }
  const TypeDroitsEditablesSddl& Droits() const { return FDroits; }

  // Denied before allowed, as the system reads the list in order.
  std::string Texte() const
  {
    // The copy brings the list flags and the surrounding parts along; only its entries are
    // replaced.
    TypeSddl s = FSddl;
    // A text that had no list gets "D:" after all of its content.
    s.AvecListe = true;
    // The entries set aside come first, ahead of the rebuilt ones. An account whose two masks are
    // zero leaves no entry at all.
    s.Entrees = FAutres;
    for (const Compte& c : FComptes)
      if (c.Refuse) s.Entrees.push_back({"D", "", c.Refuse, "", "", "", c.Nom});
    for (const Compte& c : FComptes)
      if (c.Autorise) s.Entrees.push_back({"A", "", c.Autorise, "", "", "", c.Nom});
    return s.Texte();
  }

private:
  TypeSddl FSddl;
  TypeDroitsEditablesSddl FDroits;
  std::vector<TypeEntreeSddl> FAutres;
  std::vector<Compte> FComptes;
};
}  // namespace

void TEditeurSddl::SetObservateurOuverture(std::function<void(QDialog*)> AObservateur)
{
  ObservateurEditeurSddl() = std::move(AObservateur);
}

bool TEditeurSddl::Editer(QWidget* AProprietaire, const std::string& ANomObjet, std::string& ASddl,
                          const TypeDroitsEditablesSddl& ADroits)
{
  FOptions = 0;
  FNomObjet = ANomObjet;
  FSddl = ASddl;
  FDroits = ADroits;
  // Parsed before any widget exists: an incorrect text raises with no dialog shown. The model is
  // declared before the dialog and so outlives it.
  Modele modele(TypeSddl::Lire(FSddl), FDroits);
  bool modifie = false;

  QDialog dialogue(AProprietaire);
  dialogue.setWindowTitle(QString::fromStdString(Format(LoadResString(EditeurSddl_RS_Titre_S), {FNomObjet})));
  auto* disposition = new QVBoxLayout(&dialogue);
  disposition->addWidget(new QLabel(QString::fromStdString(LoadResString(EditeurSddl_RS_Comptes)), &dialogue));
  auto* comptes = new QListWidget(&dialogue);
  comptes->setObjectName("Comptes");
  disposition->addWidget(comptes);
  auto* boutons = new QHBoxLayout;
  boutons->addStretch(1);
  auto* ajouter = new QPushButton(QString::fromStdString(LoadResString(EditeurSddl_RS_Ajouter)), &dialogue);
  ajouter->setObjectName("Ajouter");
  auto* supprimer = new QPushButton(QString::fromStdString(LoadResString(EditeurSddl_RS_Supprimer)), &dialogue);
  supprimer->setObjectName("Supprimer");
  boutons->addWidget(ajouter);
  boutons->addWidget(supprimer);
  disposition->addLayout(boutons);
  // One row per right offered; column 0 is allowed and column 1 denied, which the slots below rely
  // on.
  auto* droits = new QTableWidget(static_cast<int>(FDroits.size()), 2, &dialogue);
  droits->setObjectName("Droits");
  droits->setHorizontalHeaderLabels({QString::fromStdString(LoadResString(EditeurSddl_RS_Autoriser)),
                                     QString::fromStdString(LoadResString(EditeurSddl_RS_Refuser))});
  droits->setVerticalHeaderLabels([&] {
    QStringList l;
    for (const TypeDroitEditableSddl& d : FDroits) l << QString::fromStdString(d.Nom);
    return l;
  }());
  droits->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  disposition->addWidget(droits);
  auto* validation = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogue);
  disposition->addWidget(validation);
  QObject::connect(validation, &QDialogButtonBox::accepted, &dialogue, &QDialog::accept);
  QObject::connect(validation, &QDialogButtonBox::rejected, &dialogue, &QDialog::reject);

  // Filling the table emits itemChanged just as a click does. Without this flag, drawing an
  // unchecked box would clear bits of the selected account.
  bool remplissage = false;
  auto montrer = [&] {
    remplissage = true;
    const int ligne = comptes->currentRow();
    const bool choisi = ligne >= 0 && ligne < static_cast<int>(modele.Comptes().size());
    for (int i = 0; i < static_cast<int>(FDroits.size()); ++i)
      for (int colonne = 0; colonne < 2; ++colonne)
      {
        auto* item = new QTableWidgetItem;
        item->setFlags(choisi ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags);
        const std::uint32_t masque = FDroits[static_cast<std::size_t>(i)].Masque;
        bool coche = false;
        if (choisi)
        {
          const auto& c = modele.Comptes()[static_cast<std::size_t>(ligne)];
          // A box is checked only when the account holds all the bits of the right, so an account
          // with "FA" also shows "FR" checked. A zero mask would pass that test for everyone,
          // hence the second condition.
          coche = ((colonne == 0 ? c.Autorise : c.Refuse) & masque) == masque && masque != 0;
        }
        item->setCheckState(coche ? Qt::Checked : Qt::Unchecked);
        droits->setItem(i, colonne, item);
      }
    supprimer->setEnabled(choisi);
    remplissage = false;
  };
  auto lister = [&](int ALigne) {
    comptes->clear();
    for (const auto& c : modele.Comptes()) comptes->addItem(QString::fromStdString(c.Nom));
    // Clamped to the last row after a removal; an empty list gives -1, which means no selection.
    comptes->setCurrentRow(std::min(ALigne, comptes->count() - 1));
    // Called directly as well, because currentRowChanged is not emitted when the row stays the
    // same, as with a list that is empty from the start.
    montrer();
  };
  QObject::connect(comptes, &QListWidget::currentRowChanged, &dialogue, [&](int) { montrer(); });
  QObject::connect(droits, &QTableWidget::itemChanged, &dialogue, [&](QTableWidgetItem* AItem) {
    const int ligne = comptes->currentRow();
    if (remplissage || ligne < 0) return;
    auto& c = modele.Comptes()[static_cast<std::size_t>(ligne)];
    // Allowed and denied are separate masks, so checking one box leaves the other column alone.
    // Unchecking removes every bit of the right: taking "FR" from 0x001F01FF leaves 0x000D0176.
    std::uint32_t& cible = AItem->column() == 0 ? c.Autorise : c.Refuse;
    const std::uint32_t masque = FDroits[static_cast<std::size_t>(AItem->row())].Masque;
    if (AItem->checkState() == Qt::Checked)
      cible |= masque;
    else
      cible &= ~masque;
    modifie = true;
  });
  QObject::connect(ajouter, &QPushButton::clicked, &dialogue, [&] {
    bool ok = false;
    const QString sid = QInputDialog::getText(&dialogue, dialogue.windowTitle(),
                                              QString::fromStdString(LoadResString(EditeurSddl_RS_NouveauCompte)),
                                              QLineEdit::Normal, QString(), &ok)
                            .trimmed();
    // These characters delimit entries and fields; in an account name they would break the text
    // that Lire reads next time.
    if (!ok || sid.isEmpty() || sid.contains('(') || sid.contains(')') || sid.contains(';')) return;
    modele.Trouver(sid.toStdString());
    modifie = true;
    lister(static_cast<int>(modele.Comptes().size()) - 1);
  });
  QObject::connect(supprimer, &QPushButton::clicked, &dialogue, [&] {
    const int ligne = comptes->currentRow();
    if (ligne < 0) return;
    // Removes the account's allowed and denied masks together; entries set aside in FAutres for
    // the same account remain.
    modele.Comptes().erase(modele.Comptes().begin() + ligne);
    modifie = true;
    lister(ligne);
  });
  lister(0);
  dialogue.resize(380, 420);
  if (ObservateurEditeurSddl()) ObservateurEditeurSddl()(&dialogue);
  // Rebuilding may merge and reorder entries, so OK without any edit must stop here rather than
  // return a rewritten text.
  if (dialogue.exec() != QDialog::Accepted || !modifie) return false;
  FSddl = modele.Texte();
  // Edits that cancel out, or an added account left without rights, can give the original text
  // again: that counts as no change.
  if (FSddl == ASddl) return false;
  ASddl = FSddl;
  return true;
}

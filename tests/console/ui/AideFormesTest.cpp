// The help button of forms and message boxes: the form-help service shows the help of
// the form's key when it is registered; otherwise the form's own OnAide answers.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "console/framework/I_MonsieurFiche.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/forms/KVMessages.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A form-help service that records the keys it is asked to show.
class TServiceAideFormes : public TObjetInterfacable, public virtual IMonsieurFiche
{
  KV_CLASSE(TServiceAideFormes, TObjetInterfacable)
  KV_INTERFACES(IMonsieurFiche)
  TServiceAideFormes() : TObjetInterfacable(true) {}
  std::int32_t Afficher(const std::string& ANom) override
  {
    Autres.push_back(ANom);
    return 0;
  }
  std::string GetTitre(const std::string&) override { return {}; }
  std::int32_t AfficherMessage(const std::string& ANom) override
  {
    Montres.push_back(ANom);
    return 1;
  }
  std::string GetTitreMessage(const std::string& ANom) override { return "Aide : " + ANom; }
  std::vector<std::string> Montres, Autres;
};
KV_CLASSE_IMPL(TServiceAideFormes)

// The service registered for the life of the object, when asked.
struct TServiceAideInscrit
{
  TRef<TServiceAideFormes> Service = NouveauRef<TServiceAideFormes>();
  bool Inscrit;
  explicit TServiceAideInscrit(bool AInscrire) : Inscrit(AInscrire)
  {
    if (Inscrit)
      TSingletonDictionnaireExtensions::AjouterExtension(IMonsieurFiche::IID, static_cast<IMonsieurFiche*>(Service.get()));
  }
  ~TServiceAideInscrit()
  {
    if (Inscrit) TSingletonDictionnaireExtensions::SupprimerExtension(IMonsieurFiche::IID);
  }
};

struct TCasAide
{
  const char* Cle;
  bool Service;
  bool ParLeService;  // else by OnAide
};
const TCasAide CAS_AIDE[] = {{"AideConnexion", true, true}, {"", true, false}, {"AideConnexion", false, false}};
}  // namespace

TEST(AideFormes, BoutonDAideDUneForme)
{
  for (const TCasAide& c : CAS_AIDE)
  {
    TServiceAideInscrit inscription(c.Service);
    TKVSkinForm forme;
    forme.resize(300, 200);
    auto* bouton = new TKVFlatBoutonImage(&forme);
    bouton->move(10, 10);
    std::vector<TObject*> aides;
    forme.SetOnAide([&](TObject* ASender) { aides.push_back(ASender); });
    forme.SetAide(c.Cle, bouton);
    EXPECT_EQ(forme.IdentifiantAide(), c.Cle);
    EXPECT_EQ(bouton->Picto().FCodeChar, 0xF128u);
    EXPECT_TRUE(bouton->AutoSize());
    forme.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&forme));
    QTest::mouseClick(bouton, Qt::LeftButton, {}, QPoint(bouton->width() / 2, bouton->height() / 2));
    const std::vector<std::string> montres = c.ParLeService ? std::vector<std::string>{c.Cle} : std::vector<std::string>{};
    EXPECT_EQ(inscription.Service->Montres, montres) << c.Cle << " " << c.Service;
    EXPECT_TRUE(inscription.Service->Autres.empty());
    // Without the service, the form's own handler gets the clicked button.
    EXPECT_EQ(aides, c.ParLeService ? std::vector<TObject*>{} : std::vector<TObject*>{bouton}) << c.Cle << " " << c.Service;
  }
}

// A message box shows the help button in its title band only with a key and the
// service; its hint is the help's title and a click shows the help of the key.
TEST(AideFormes, AideDUneBoiteDeMessage)
{
  for (const TCasAide& c : CAS_AIDE)
  {
    TServiceAideInscrit inscription(c.Service);
    QLabel contenu(QStringLiteral("Contenu"));
    contenu.resize(220, 40);
    std::unique_ptr<TKVMrFiche> m(TKVCustomForm::Creer<TKVMrFiche>(nullptr, std::string("Assistant"), &contenu));
    int aides = 0;
    m->SetOnAide([&](TObject*) { ++aides; });
    m->SetAide(c.Cle, nullptr);
    m->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.get()));
    TKVFlatBoutonImage* bouton = m->BoutonAide();
    ASSERT_EQ(bouton != nullptr && bouton->isVisible(), c.ParLeService) << c.Cle << " " << c.Service;
    if (bouton)
    {
      EXPECT_EQ(bouton->Hint(), std::string("Aide : ") + c.Cle);
      QTest::mouseClick(bouton, Qt::LeftButton, {}, QPoint(bouton->width() / 2, bouton->height() / 2));
      EXPECT_EQ(inscription.Service->Montres, std::vector<std::string>{c.Cle});
      EXPECT_EQ(aides, 0);
    }
    m->hide();
    m.reset();
  }
}

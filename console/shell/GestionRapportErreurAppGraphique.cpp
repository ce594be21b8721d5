/*
 * Sorts exceptions that reach the handler and, for those worth a report, runs an error box whose
 * report button leads to a memo and then to the inherited EnvoyerRapport. GererException,
 * DemanderComplement and Signaler are linked by three fields holding the current exception, its
 * date and its box. The exception is only pointed to, so the fields are filled before the box is
 * shown and put back when GererException ends. A static observer can be handed the box just before
 * it appears.
 */
#include "console/shell/GestionRapportErreurAppGraphique.h"

#include <memory>

#include "console/shell/FicheMemo.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/widgets/KVMessagesNCheckBox.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Dates.h"
#include "framework/core/JournalException.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TGestionRapportErreurAppGraphique)

namespace
{
std::function<void(TKVCustomBoiteDeDialogue*)>& ObservateurRapportErreur()
{
  // Created on the first call, so it is ready however early it is asked for. One observer serves
  // the whole process, and it starts empty, hence the test before it is called.
  static std::function<void(TKVCustomBoiteDeDialogue*)> observateur;
  return observateur;
}
}  // namespace

TGestionRapportErreurAppGraphique::TGestionRapportErreurAppGraphique(IInformationApplication* AInformationApplication,
                                                                     IExecuteurRequetesHttp* ASessionsHttp,
                                                                     std::vector<TClass> AClassesIgnorees,
                                                                     std::vector<TClass> AClassesSansRapport)
    : TGestionRapportErreur(AInformationApplication, ASessionsHttp, std::move(AClassesIgnorees),
                            std::move(AClassesSansRapport))
{
}

TGestionRapportErreurAppGraphique::~TGestionRapportErreurAppGraphique() = default;

void TGestionRapportErreurAppGraphique::SetObservateurOuverture(
    std::function<void(TKVCustomBoiteDeDialogue*)> AObservateur)
{
  ObservateurRapportErreur() = std::move(AObservateur);
}

TKVCustomBoiteDeDialogue* TGestionRapportErreurAppGraphique::CreerBoite(const std::string& AMessage)
{
  auto* boite = TKVCustomForm::Creer<TKVInformationNCheckBox>(Ecran::FormePrincipale(), TKVBDBoutons{KVBRappErr});
  // Sending the report, or closing without sending.
  boite->SetBoutons(TKVBDBoutons{KVBRappErr, KVBFermer});
  boite->PresenterCommeErreur();
  // Its own box, shown now: never queued behind other messages.
  boite->SetEmpilable(false);
  boite->SetTitreMessage(LoadResString(GestionRapportErreurAppGraphique_RS_TitreErreur));
  boite->SetTexteMessage(AMessage);
  return boite;
}

void TGestionRapportErreurAppGraphique::GererException(TObject*, const Exception& E)
{
  // 2 ends here silently, 1 shows a plain message with no offer to report, and another value goes
  // on to the box.
  switch (Classer(E))
  {
  case 2:
    return;
  case 1:
    if (!E.Message().empty())
      SignalerErreurSimple(E.Message(), LoadResString(GestionRapportErreurAppGraphique_RS_TitreErreur));
    return;
  default:
    break;
  }
  // A second error while a box is open gets its own box; the first one's is kept aside.
  struct Restitution
  {
    // Holds the outer error's values and puts them back on every way out, exceptions included. If
    // B arrives while A's box is open, closing B makes FException point to A again, so A's button
    // reports A.
    TGestionRapportErreurAppGraphique& G;
    const Exception* Exception_;
    TDateTime Date;
    TKVCustomBoiteDeDialogue* Boite;
    ~Restitution()
    {
      G.FException = Exception_;
      G.FDate = Date;
      G.FBoite = Boite;
    }
  } restitution{*this, FException, FDate, FBoite};
  FException = &E;
  // Taken before the box opens: the report carries the time of the error, not that of the click.
  FDate = MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false);
  std::unique_ptr<TKVCustomBoiteDeDialogue> boite(CreerBoite(E.Message()));
  FBoite = boite.get();
  // The handler captures only this and finds the exception through the fields, which is why they
  // must match the box in front.
  boite->SetEvenementBouton(KVBRappErr, [this](TObject*) { DemanderComplement(); });
  if (ObservateurRapportErreur()) ObservateurRapportErreur()(boite.get());
  boite->Afficher(true);
}

void TGestionRapportErreurAppGraphique::DemanderComplement()
{
  if (!FException) return;
  std::string complement;
  // A cancelled memo sends nothing: the user chose not to send.
  if (!TFicheMemo::Saisir(LoadResString(GestionRapportErreurAppGraphique_RS_TitreEnvoi),
                          LoadResString(GestionRapportErreurAppGraphique_RS_LibelleComplement), 0, 0, 0, complement,
                          true, LoadResString(GestionRapportErreurAppGraphique_RS_ExplicationComplement), false))
    return;
  Signaler(*FException, FDate, complement);
}

void TGestionRapportErreurAppGraphique::Signaler(const Exception& E, TDateTime ADate, const std::string& ACommentaire)
{
  try
  {
    EnvoyerRapport(E.ClassName(), E.Message(), ADate, ADate, 1, ACommentaire);
  }
  catch (const std::exception&)
  {
    // Logged instead of raised: leaving a button's handler, a failed send could itself come back
    // as a new error to report.
    JournaliserExceptionCourante("Envoi d'un rapport d'erreur");
  }
}

/*
 * Swaps a base file's open file for one over another stream during a read, then swaps it back.
 * Installer keeps the displaced open file in FPrecedent; Restaurer returns it and frees the
 * replacement, so the two calls go in pairs. The subclasses differ only in the stream they supply:
 * a memory copy, a sized block or a formatter's own stream.
 */
#include "framework/database/net/FournisseursFluxLecture.h"

#include "framework/core/Format.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/FichierReseau.h"

KV_CLASSE_IMPL(TFournisseurFluxLecture)
KV_CLASSE_IMPL(TFournisseurFluxLectureFichiersVerrouilles)
KV_CLASSE_IMPL(TFournisseurFluxLectureFluxAgglomere)
KV_CLASSE_IMPL(TFournisseurFluxLectureFluxMemoireBrut)

TFournisseurFluxLecture::~TFournisseurFluxLecture()
{
  // Restaurer was not called: the previous open file is ours to free.
  if (FPrecedent) DetruireObjet(FPrecedent);
}

void TFournisseurFluxLecture::Installer(IFichierNetBase* AFichier)
{
  // Built before the swap: the locked-file provider reads the open file still in place, and an
  // exception here leaves AFichier unchanged.
  TPossede<TFichierReseau> lecture(CreerFichierLecture(AFichier));
  FPrecedent = AFichier->SetFichierReseau(lecture.release());
  FInstalle = true;
}

void TFournisseurFluxLecture::Restaurer(IFichierNetBase* AFichier)
{
  // The flag decides, not FPrecedent, because a null previous file must be put back too.
  if (!FInstalle) return;
  FInstalle = false;
  TPossede<TFichierReseau> temporaire(AFichier->SetFichierReseau(std::exchange(FPrecedent, nullptr)));
}

TFichierReseau* TFournisseurFluxLectureFichiersVerrouilles::CreerFichierLecture(IFichierNetBase* AFichier)
{
  TFichierReseau* ouvert = AFichier->GetFichierReseau();
  TStream* source = ouvert ? ouvert->Flux() : nullptr;
  if (!source)
    throw EExceptionLectureFichier(
        ErreurNet(Format(LoadResString(FournisseursFluxLecture_RS_FichierNonVerrouille_S), {AFichier->GetNomComplet()})));
  auto copie = std::make_unique<TMemoryStream>();
  const std::int64_t taille = source->GetSize();
  copie->Reserver(taille);
  source->SetPosition(0);
  TBytes tampon(static_cast<std::size_t>(std::min<std::int64_t>(taille, 1 << 20)));
  std::int64_t copie_ = 0;
  while (copie_ < taille)
  {
    const std::int64_t n = source->Read(tampon.data(), std::min<std::int64_t>(taille - copie_, static_cast<std::int64_t>(tampon.size())));
    // A source that ends early leaves the loop here and fails the size check below; an empty file
    // skips the loop and gives an empty copy.
    if (n <= 0) break;
    copie->WriteBuffer(tampon.data(), n);
    copie_ += n;
  }
  if (copie_ != taille)
    throw EExceptionLectureFichier(
        ErreurNet(Format(LoadResString(FournisseursFluxLecture_RS_CopieIncomplete_S), {AFichier->GetNomComplet()})));
  copie->SetPosition(0);
  return Nouveau<TFichierReseau>(copie.release(), true);
}

TFichierReseau* TFournisseurFluxLectureFluxAgglomere::CreerFichierLecture(IFichierNetBase*)
{
  TStream* source = FSource->GetStream();
  const std::int32_t taille = FSource->ReadInteger();
  // Checked before the block is allocated: a size of 500 with 300 bytes left raises, and so does a
  // negative one.
  if (taille < 0 || taille > source->Restant())
    throw EExceptionLectureStream(ErreurNet(Format("Bloc de base de %d octets pour %d restants", {taille, source->Restant()})));
  auto bloc = std::make_unique<TMemoryStream>();
  bloc->SetSize(taille);
  source->ReadBuffer(bloc->Memory(), taille);
  bloc->SetPosition(0);
  return Nouveau<TFichierReseau>(bloc.release(), true);
}

TFichierReseau* TFournisseurFluxLectureFluxMemoireBrut::CreerFichierLecture(IFichierNetBase*)
{
  // False where the other providers pass true: this stream stays the source formatter's.
  return Nouveau<TFichierReseau>(FSource->GetStream(), false);
}

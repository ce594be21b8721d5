// Names a control both ways: the library's name and Qt's object name (what the structure spy
// and the tests find it by).
#pragma once

template <class T>
T* NommerControle(T* AControle, const char* ANom)
{
  AControle->SetName(ANom);
  AControle->setObjectName(ANom);
  return AControle;
}

/*
 * Defines the shared stacks and resets one to a lone identity matrix.
 */
#include "Runtime/Graphics/MatrixStack.h"

MatrixStack g_WorldMatrixStack;
MatrixStack g_ViewMatrixStack;
MatrixStack g_ProjectionMatrixStack;
MatrixStack g_MatrixStackStereo[6];

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0].SetIdentity();
}

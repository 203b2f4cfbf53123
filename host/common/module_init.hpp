/*
 * Defines an extension module through multi-phase initialisation: PyInit_<name> returns only the
 * module definition, and the interpreter then creates each module object itself and calls the exec
 * slot on it. The exec function prepares the thread, wraps the new module object and hands it to
 * body_fn, which fills it. A failure in body_fn makes the import fail, reporting -1 with the
 * exception set.
 */
#pragma once
// Multi-phase module initialisation: the same extension file can be imported under two
// names (tarvelle.X and src.tarvelle.X), each import making a module object of its own,
// as two imports of one source file would. Loading a module prepares the loading
// thread's thread-local memory (core::prepare_thread).
#include <pybind11/pybind11.h>

#include "core/parallel.hpp"

// The definition asks for no per-module state (size 0), and its slot list ends with the {0,
// nullptr} entry the interpreter requires. A host exception raised inside body_fn is restored
// unchanged. Any other std::exception becomes an ImportError carrying its what() text. Exceptions
// not derived from std::exception are not caught here.
#define TARVELLE_MODULE(name, doc, body_fn)                                                                          \
    static int tarvelle_exec_##name(PyObject* self) {                                                                \
        try {                                                                                                        \
            core::prepare_thread();                                                                                  \
            pybind11::module_ m = pybind11::reinterpret_borrow<pybind11::module_>(self);                             \
            body_fn(m);                                                                                              \
            return 0;                                                                                                \
        } catch (pybind11::error_already_set & e) {                                                                  \
            e.restore();                                                                                             \
        } catch (const std::exception& e) {                                                                          \
            PyErr_SetString(PyExc_ImportError, e.what());                                                            \
        }                                                                                                            \
        return -1;                                                                                                   \
    }                                                                                                                \
    static PyModuleDef_Slot tarvelle_slots_##name[] = {{Py_mod_exec, reinterpret_cast<void*>(tarvelle_exec_##name)}, \
                                                       {0, nullptr}};                                                \
    static PyModuleDef tarvelle_def_##name = {PyModuleDef_HEAD_INIT, #name,   doc,     0,      nullptr,              \
                                              tarvelle_slots_##name, nullptr, nullptr, nullptr};                     \
    extern "C" PYBIND11_EXPORT PyObject* PyInit_##name() { return PyModuleDef_Init(&tarvelle_def_##name); }
